#pragma once
// Another user's link on the way to a data folder, for tests run as root:
// where it stands, and the folder of root's own it leads to.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <unistd.h>

#include "common/FileFixture.h"

namespace k7q::testing {

// Where another user's link stands on the way to the data folder.
inline constexpr const char* kForeignLinkRows[] = {"the data folder itself", "VantrelSoftware", "a folder higher up"};

// Under `base`: a folder "target" of root's own, and the path
// data/VantrelSoftware/Vantrel-K7Q Corvane with the part that row `row`
// names a link of user kOther to it. False where that could not be made.
inline bool LinkOnTheWay(const QString& base, int row, QString& target, QString& dataHome, QString& folder,
                         QString& link) {
    target = base + "/target";
    dataHome = base + "/data";
    folder = dataHome + "/VantrelSoftware/Vantrel-K7Q Corvane";
    const QString parts[] = {folder, dataHome + "/VantrelSoftware", dataHome};
    link = parts[row];
    return QDir().mkpath(target) && QDir().mkpath(QFileInfo(link).path()) && QFile::link(target, link) &&
           GiveAway(QFile::encodeName(link).constData());
}

} // namespace k7q::testing
