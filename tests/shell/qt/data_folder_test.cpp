// The data folder is made only through the user's own links: another
// user's link on the way, wherever it stands, leads root to make nothing
// where it points; the start and the quit say why the folder could not be
// reached.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <unistd.h>

#include "common/AppFixture.h"
#include "common/ForeignLink.h"

namespace {

using k7q::testing::AppFixture;

struct DataFolder : AppFixture {};

TEST_F(DataFolder, NothingIsMadeThroughAnotherUsersLink) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make another user's link";
    }
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(k7q::testing::kForeignLinkRows[row]);
        QString target, dataHome, folder, link;
        ASSERT_TRUE(k7q::testing::LinkOnTheWay(home->path() + QString("/row-%1").arg(row), row, target, dataHome, folder, link));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        start();
        type("42");
        app->Quit();
        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString(),
                  "");
        // Each report names the link, whose it is and why it is not
        // followed; the folder behind it may well be there.
        ASSERT_FALSE(boxes.isEmpty());
        for (const QString& box : boxes) {
            EXPECT_TRUE(box.contains(link)) << box.toStdString();
            EXPECT_TRUE(box.contains(QString("is a link of user %1").arg(k7q::testing::kOther)) ||
                        box.contains(QString("(%1)").arg(k7q::testing::kOther)))
                << box.toStdString();
            EXPECT_TRUE(box.contains("could not be reached")) << box.toStdString();
            EXPECT_FALSE(box.contains("could not be created")) << box.toStdString();
            EXPECT_FALSE(box.contains("chown")) << box.toStdString();
        }
    }
}

} // namespace
