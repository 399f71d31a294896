/*
 * Checks how a help page's path becomes a file address, and what f ON does with the page. FileUrl
 * is given paths with spaces, reserved characters and non-ASCII text. As the cases show, it
 * percent-escapes each such byte and leaves slashes, tildes, underscores, hyphens and dots as they
 * are. The dispatch test places a real file, a symlink, an absent name, a directory and no page at
 * all in a temporary folder, presses the keys, and expects either exactly one url call or one
 * titled error.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "dispatch/DispatchFixture.h"
#include "dispatch/HelpPage.h"

namespace k7q::dispatch_testing {
namespace {

namespace fs = std::filesystem;

TEST(HelpPageUrl, LocalPathsBecomeFileAddresses) {
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/local/bin/Help.html", "file:///usr/local/bin/Help.html"},
        {"/home/a b/Help.html", "file:///home/a%20b/Help.html"},
        {"/x/#1?%/Help.html", "file:///x/%231%3F%25/Help.html"},
        {"/opt/Caf\u00e9/Help.html", "file:///opt/Caf%C3%A9/Help.html"},
        {"/p/a~b_c-d.e", "file:///p/a~b_c-d.e"},
    };
    // The path is streamed after a failed check so the message names the case that failed.
    for (const auto& [path, url] : cases) EXPECT_EQ(HelpPage::FileUrl(path), url) << path;
}

// f ON opens the page beside the program; where the page is not a readable
// file it says so under its own title, and nothing is opened.
TEST_F(DispatchTest, FOnOpensThePageOrSaysItIsMissing) {
    // The process id in the folder name keeps two runs of the suite from sharing one folder.
    const fs::path dir = fs::temp_directory_path() / ("corvane-help-" + std::to_string(::getpid()));
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "Help.html") << "<html></html>";
    fs::create_symlink(dir / "Help.html", dir / "link.html");
    struct Case {
        std::string path;  // "" none placed
        bool opens;
    };
    const Case cases[] = {
        {(dir / "Help.html").string(), true},
        {(dir / "link.html").string(), true},
        {(dir / "absent.html").string(), false},
        {(dir / "folder").string(), false},
        {"", false},
    };
    for (const auto& c : cases) {
        // SetUp is called again for each case so the calculator and the recorded calls start
        // fresh. The placed help fields are then cleared so an earlier case's page cannot carry
        // into this one.
        SetUp();
        G.appHelpFile.clear();
        G.appWebHelp.clear();
        if (!c.path.empty()) HelpPage::Place(G, c.path);
        // 5 then f leaves a digit in entry with the f prefix pending, so the ON (41) that follows
        // is f ON with an entry still open.
        Keys({5, 42});
        Key(41);
        EXPECT_EQ(out.Saw("url " + HelpPage::FileUrl(c.path)), c.opens) << c.path;
        // Counting every call that starts with "url " proves a readable page is opened exactly
        // once and nothing is opened otherwise.
        const auto urls = std::count_if(out.calls.begin(), out.calls.end(), [](const std::string& call) { return call.rfind("url ", 0) == 0; });
        EXPECT_EQ(urls, c.opens ? 1 : 0) << c.path;
        if (c.opens) {
            EXPECT_FALSE(out.Saw("error ")) << c.path;
        } else {
            EXPECT_TRUE(out.Saw("error The help page is missing.|\"Help.html\" was not found: " +
                                (c.path.empty() ? std::string("beside the program") : c.path)))
                << c.path;
        }
        EXPECT_FALSE(calc.bEdit) << c.path;  // the entry was ended all the same
        EXPECT_TRUE(calc.LastFn.empty()) << c.path;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace k7q::dispatch_testing
