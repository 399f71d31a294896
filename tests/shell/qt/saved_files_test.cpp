// What start-up and quit do with saved files that are damaged, or that are
// no files at all.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

#include "common/AppFixture.h"
#include "common/FileFixture.h"
#include "common/HeldLease.h"
#include "engine/Core.h"
#include "platform/PathWalk.h"
#include "shell/SavedState.h"

namespace {

struct SavedFiles : k7q::testing::AppFixture {};

// One number beyond the double's range costs its own member only, and the
// file is kept aside before the quit writes it anew.
TEST_F(SavedFiles, ANumberBeyondRangeCostsOnlyItsMember) {
    const QByteArray text = R"({"NDIG":12,"VEFX":1e999,"DECS":4,"KEQU":"97=5"})";
    writeFile("Settings.txt", text);
    start();
    EXPECT_EQ(core().Settings.nDigits, 12);
    EXPECT_EQ(core().Settings.nDecs, 4);
    EXPECT_EQ(core().Settings.iEffVol, 50);
    EXPECT_EQ(core().Settings.keyAsciiEquiv.size(), 1u);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("VEFX, Effects Volume")) << boxes[0].toStdString();
    app->Quit();
    EXPECT_EQ(readFile("Settings.txt.bad"), text);
}

// The report names each setting as the settings dialog does, says what it
// must hold and what it is now, and which setting a misspelt name left out.
TEST_F(SavedFiles, TheReportSpeaksOfSettingsInTheDialogsWords) {
    start();  // no file: the factory settings, as the writer writes them
    QByteArray text = QByteArray::fromStdString(k7q::SavedState::SettingsText(core()));
    text.replace("\"DECS\"", "\"DECZ\"").replace("\"BRGH\":9", "\"BRGH\":42");
    writeFile("Settings.txt", text);
    start();
    EXPECT_EQ(core().Settings.iDspBrth, 9);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("The file \"Settings.txt\" could not be read in full.\n\n"
                                    "BRGH, Display Brightness holds 42, out of range: it must be a whole number from "
                                    "1 to 9, or 0 for the dimmest display (as dim as when the calculator is off), "
                                    "which only f \u2212 sets. It stays 9, its default.\n"
                                    "The member \"DECZ\" is unknown.\n"
                                    "Not in the file, so each stays as it was: DECS, Number of Decimals at 2, its "
                                    "default.\nThe other members were read.\n\n"))
        << boxes[0].toStdString();
}

// A file of which nothing could be read says so at its head, and why in a
// sentence of its own.
TEST_F(SavedFiles, AFileOfWhichNothingWasReadSaysSo) {
    writeFile("Settings.txt", "not json");
    writeFile("Memory.txt", "");
    start();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("The file \"Settings.txt\" could not be read. Nothing in it was read: its values "
                                    "keep their defaults.\n\n"
                                    "It cannot be read as a JSON object: it does not begin with \"{\" (at character "
                                    "1).\n\n"))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("The file \"Memory.txt\" could not be read. Nothing in it was read: its values keep "
                                  "their defaults.\n\nThe file is empty."))
        << boxes[0].toStdString();
    EXPECT_FALSE(boxes[0].contains("in full"));
}

// A name given twice, and a window size out of range, are named; the file
// says which members were read.
TEST_F(SavedFiles, ANameGivenTwiceAndAWindowSizeOutOfRangeAreNamed) {
    writeFile("Settings.txt", R"({"DECS":4,"DECS":"x","WScale":-0.5})");
    writeFile("Memory.txt", R"({"Fin-GRP":0,"REG-01":5})");
    start();
    EXPECT_EQ(core().Settings.nDecs, 4);
    EXPECT_EQ(core().Calc.Fin.Group, 1);
    EXPECT_EQ(core().Calc.StoReg[1], 5);
    ASSERT_EQ(boxes.size(), 1);
    for (const char* said : {"DECS, Number of Decimals is given twice: the last that fits is read. It is 4.\n",
                             "WScale, Window Size holds -0.5, out of range: it must be a number from 0.25 to 1 (a "
                             "larger one opens at full size). It stays 0.3, its default.\nThe other members were "
                             "read.",
                             "The file \"Memory.txt\" could not be read in full.\n\nFin-GRP, Amortization Group holds "
                             "0, out of range: it must be a whole number from 1 to 99. It stays 1.\nThe other members "
                             "were read."})
        EXPECT_TRUE(boxes[0].contains(said)) << said << "\n---\n" << boxes[0].toStdString();
    app->Quit();
    EXPECT_TRUE(readFile("Settings.txt").contains(R"("WScale":0.3,)"));
    EXPECT_TRUE(readFile("Memory.txt").contains(R"("Fin-GRP":1,)"));
}

// A window size above full size, as Maximum Size on a large screen saved it
// in earlier releases, opens at full size without a word or a copy aside.
TEST_F(SavedFiles, AWindowSizeAboveFullSizeOpensAtFullSize) {
    screen = QRect(0, 0, 3840, 2160);
    for (const char* scale : {"3", "5.0"}) {
        SCOPED_TRACE(scale);
        QDir(folder()).removeRecursively();
        writeFile("Settings.txt", QByteArray(R"({"DECS":4,"WScale":)") + scale + "}");
        start();
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
        EXPECT_EQ(core().Globals.scrScale, 1.0);
        EXPECT_EQ(core().Settings.nDecs, 4);
        EXPECT_EQ(contentSize(), QSize(2400, 1400));
        EXPECT_FALSE(QFileInfo::exists(folder() + "/Settings.txt.bad"));
        app->Quit();
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
        EXPECT_TRUE(readFile("Settings.txt").contains(R"("WScale":1.0,)"));
        EXPECT_FALSE(QFileInfo::exists(folder() + "/Settings.txt.bad"));
    }
}

// A damaged file whose copy cannot be made is never written over, and both
// reports say so.
TEST_F(SavedFiles, ADamagedFileThatCannotBeKeptAsideIsNotWrittenOver) {
    const QByteArray damaged = R"({"REG-01":5,"Stk)";
    writeFile("Memory.txt", damaged);
    QDir().mkpath(folder() + "/Memory.txt.bad/older");
    start();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("will not be saved over")) << boxes[0].toStdString();
    type("42\r");
    boxes.clear();
    app->Quit();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Error Saving 'Memory'")) << boxes[0].toStdString();
    // The quit says why, as the start did.
    EXPECT_TRUE(boxes[0].contains("kept as it was found at start-up: a copy could not be kept as \"" + folder() +
                                  "/Memory.txt.bad\": It is a folder."))
        << boxes[0].toStdString();
    EXPECT_EQ(readFile("Memory.txt"), damaged);
    EXPECT_TRUE(QFileInfo(folder() + "/Memory.txt.bad/older").isDir());
    EXPECT_TRUE(readFile("Settings.txt").startsWith("{\"ALGM\""));  // the other file is saved
}

// A folder or a pipe at a saved file's name holds nothing: an older ".bad"
// full of data stays as it was.
TEST_F(SavedFiles, NothingThatHoldsNoDataReplacesAnOlderCopy) {
    QDir().mkpath(folder() + "/Settings.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder() + "/Memory.txt").constData(), 0600), 0);
    writeFile("Settings.txt.bad", "older settings");
    writeFile("Memory.txt.bad", "older memory");
    start();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("not a regular file")) << boxes[0].toStdString();
    EXPECT_FALSE(boxes[0].contains(".bad")) << boxes[0].toStdString();
    app->Quit();
    EXPECT_EQ(readFile("Settings.txt.bad"), "older settings");
    EXPECT_EQ(readFile("Memory.txt.bad"), "older memory");
}

// Root started with another user's data folder (as `sudo -E` does) reads
// their files but writes nothing there: no file of root's is left in it,
// and the quit says whose folder it is. A link of theirs to a file only root
// can read is neither read nor copied aside.
TEST_F(SavedFiles, AnotherUsersFolderIsReadOnlyToRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << k7q::testing::kAsRoot;
    const QByteArray memory = R"({"REG-01":5})";
    writeFile("Memory.txt", memory);
    const QString closed = home->path() + "/closed";
    QDir().mkpath(closed);
    ::chmod(QFile::encodeName(closed).constData(), 0700);
    QFile secret(closed + "/secret");
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("root's own text");
    secret.close();
    ::chmod(QFile::encodeName(closed + "/secret").constData(), 0644);
    const QByteArray settings = QFile::encodeName(folder() + "/Settings.txt");
    ASSERT_EQ(::symlink(QFile::encodeName(closed + "/secret").constData(), settings.constData()), 0);
    for (const QString& p : {folder(), folder() + "/Memory.txt", folder() + "/Settings.txt"})
        ASSERT_TRUE(k7q::testing::GiveAway(QFile::encodeName(p).constData()));
    start();
    EXPECT_EQ(core().Calc.StoReg[1], 5);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("is a link of user")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("will not be saved over")) << boxes[0].toStdString();
    type("42\r");
    boxes.clear();
    app->Quit();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QString("(%1)").arg(k7q::testing::kOther))) << boxes[0].toStdString();
    // The link that kept Settings.txt from being copied, and what frees it.
    EXPECT_TRUE(boxes[0].contains("\"" + folder() + "/Settings.txt\" is a link of user")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("Remove it if its folder lets you")) << boxes[0].toStdString();
    EXPECT_EQ(readFile("Memory.txt"), memory);
    for (const char* name : {"Settings.txt", "Memory.txt", "PaperData.txt", "Settings.txt.bad", "Memory.txt.bad"}) {
        struct stat st {};
        if (::lstat(QFile::encodeName(folder() + "/" + name).constData(), &st) == 0) {
            EXPECT_EQ(st.st_uid, k7q::testing::kOther) << name;
        }
    }
    EXPECT_FALSE(QFileInfo::exists(folder() + "/Settings.txt.bad"));
    EXPECT_FALSE(QFileInfo::exists(folder() + "/PaperData.txt"));
}

// The saved files as a file server holds them, each under a lease of its
// own that it lets go `letGoMs` after being asked, or never.
struct LeasedFiles : k7q::testing::AppFixture {
    static constexpr const char* kNames[] = {"Settings.txt", "Memory.txt", "PaperData.txt"};
    const QByteArray texts[3] = {R"({"DECS":4})", R"({"REG-01":5})", "[ ENTER ]\t 42.00\r\n"};
    k7q::testing::HeldLease leases[3];

    bool Hold(int letGoMs) {
        for (int i = 0; i < 3; ++i) writeFile(kNames[i], texts[i]);
        for (int i = 0; i < 3; ++i)
            if (!leases[i].Take(QFile::encodeName(folder() + "/" + kNames[i]).toStdString(), ::geteuid(), letGoMs))
                return false;
        return true;
    }
};

// Let go soon after being asked: each file is read at start, and the quit
// saves them all without a word.
TEST_F(LeasedFiles, AreReadAndSavedOnceLetGo) {
    if (!Hold(50)) GTEST_SKIP() << "no lease can be taken here";
    start();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
    EXPECT_EQ(core().Settings.nDecs, 4);
    EXPECT_EQ(core().Calc.StoReg[1], 5);
    app->Quit();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
    EXPECT_TRUE(readFile("Settings.txt").contains(R"("DECS":4,)"));
    EXPECT_TRUE(readFile("Memory.txt").contains(R"("REG-01":5.0,)"));
    EXPECT_EQ(readFile("PaperData.txt"), texts[2]);
    for (auto& lease : leases) EXPECT_TRUE(lease.Broken());
}

// Never let go: the start waits for all three together no longer than for
// one, says each is held, and the quit keeps them as they were and says so.
TEST_F(LeasedFiles, HeldForGoodAreKeptAndReportedAfterOneShortWait) {
    if (!Hold(k7q::testing::HeldLease::kNever)) GTEST_SKIP() << "no lease can be taken here";
    const auto began = std::chrono::steady_clock::now();
    start();
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_GE(took, k7q::PathWalk::kLeaseWait);
    EXPECT_LT(took, k7q::PathWalk::kLeaseWait * 3) << "each file was waited for on its own";
    EXPECT_EQ(core().Settings.nDecs, 2);
    ASSERT_EQ(boxes.size(), 1);
    const QString held = "\" is held by another program (a lease), and was not let go within 2 seconds.";
    for (const char* name : kNames)
        EXPECT_TRUE(boxes[0].contains(folder() + "/" + name + held)) << name << "\n" << boxes[0].toStdString();
    boxes.clear();
    app->Quit();
    ASSERT_EQ(boxes.size(), 1);
    for (const char* name : kNames)
        EXPECT_TRUE(boxes[0].contains(folder() + "/" + name + "\" could not be saved.")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(held)) << boxes[0].toStdString();
    for (auto& lease : leases) EXPECT_TRUE(lease.Broken());  // a read here would wait for it
    for (int i = 0; i < 3; ++i) EXPECT_EQ(readFile(kNames[i]), texts[i]) << kNames[i];
}

} // namespace
