#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace k7q {

// One line of the paper tape: the keystroke text and the value text.
struct TapeLine {
    std::string key;
    std::string value;
    bool operator==(const TapeLine&) const = default;
};

// The paper tape's lines, oldest first, and the tape file "PaperData.txt":
// one line a tape line, keystroke TAB value, CR LF after each, UTF-8.
class TapeLines {
public:
    static constexpr const char* kFileName = "PaperData.txt";

    void Append(std::string key, std::string value) { lines_.push_back({std::move(key), std::move(value)}); }
    void Clear() { lines_.clear(); }
    std::size_t Size() const { return lines_.size(); }
    bool Empty() const { return lines_.empty(); }
    const TapeLine& operator[](std::size_t i) const { return lines_[i]; }
    const std::vector<TapeLine>& Lines() const { return lines_; }

    // Clipboard text: keystroke TAB value, the rows joined by a single CR.
    std::string CopyText() const;

    // The tape file's bytes. Tabs and line breaks inside a text are written
    // as blanks, so every tape line stays one file line of two fields.
    std::string FileText() const;

    // Tape lines from a tape file's bytes. A line ends at CR LF, a lone LF or
    // a lone CR; the keystroke is what stands before the first TAB, the value
    // what stands between the first and a second TAB. Bytes that are not
    // UTF-8 read as U+FFFD, a leading byte-order mark is skipped.
    static std::vector<TapeLine> Parse(std::string_view bytes);

    // Replaces the lines by the file's. A missing file gives an empty tape
    // and true; a file that cannot be read (or is no regular file) gives
    // false with the reason, and the tape is left empty.
    bool Load(const std::string& path, std::string& error);

    // Writes the file whole or not at all: a temporary file beside it is
    // written, then renamed over it, so a failed write keeps the old file.
    // A symbolic link to a regular file is written through and stays a link;
    // a link to anything else (a device, a pipe, a folder, nothing) is
    // itself replaced, and what it points at is never touched.
    bool Save(const std::string& path, std::string& error) const;

    // Moves whatever stands at `path` (a file that could not be read, a
    // folder, a pipe, a link) to `path` + ".bad", replacing an older one, so
    // the next save cannot lose it. Returns the new name, or empty with the
    // reason when it could not be moved.
    static std::string SetAside(const std::string& path, std::string& error);

private:
    std::vector<TapeLine> lines_;
};

// Valid UTF-8 with every malformed sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view bytes);

} // namespace k7q
