// The data folder is made only through the user's own links: another
// user's link on the way, wherever it stands, leads root to make nothing
// where it points; the start and the quit say why the folder could not be
// made.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <unistd.h>

#include "common/AppFixture.h"

namespace {

using k7q::testing::AppFixture;

struct DataFolder : AppFixture {};

TEST_F(DataFolder, NothingIsMadeThroughAnotherUsersLink) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make another user's link";
    }
    const char* const rows[] = {"the data folder itself", "VantrelSoftware", "a folder higher up"};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(rows[row]);
        const QString base = home->path() + QString("/row-%1").arg(row);
        const QString target = base + "/target";  // a folder of root's own
        ASSERT_TRUE(QDir().mkpath(target));
        const QString parts[] = {base + "/data", base + "/data/VantrelSoftware",
                                 base + "/data/VantrelSoftware/Vantrel-K7Q Corvane"};
        const QString& link = parts[2 - row];
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
        ASSERT_TRUE(QFile::link(target, link));
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
        qputenv("XDG_DATA_HOME", QFile::encodeName(parts[0]));
        start();
        type("42");
        app->Quit();
        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString(),
                  "");
        // Each report names the link and why it is not followed.
        ASSERT_FALSE(boxes.isEmpty());
        for (const QString& box : boxes) EXPECT_TRUE(box.contains(link)) << box.toStdString();
    }
}

} // namespace
