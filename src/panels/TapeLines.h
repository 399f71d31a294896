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
//
// The lines are held in one block of text, each keystroke followed by a mark
// and its value and ended by another mark (two bytes UTF-8 never holds), with
// the start of every 64th line noted: a tape takes little more memory than
// its file, however short its lines.
class TapeLines {
public:
    static constexpr const char* kFileName = "PaperData.txt";

    // Texts that are not UTF-8 are kept with U+FFFD in place of what is not.
    void Append(std::string_view key, std::string_view value);
    void Clear();
    std::size_t Size() const { return count_; }
    bool Empty() const { return count_ == 0; }
    TapeLine operator[](std::size_t i) const;
    std::vector<TapeLine> Lines() const;

    // Clipboard text: keystroke TAB value, the rows joined by a single CR.
    std::string CopyText() const;

    // The tape file's bytes. Tabs, line breaks and every other control
    // character inside a text are written as blanks, so every tape line
    // stays one file line of two fields, and the file reads back as text.
    std::string FileText() const;

    // Replaces the lines by those of a tape file's bytes, taking the bytes
    // over. A line ends at CR LF, a lone LF or a lone CR; the keystroke is
    // what stands before the first TAB, the value all that follows it. A
    // leading byte-order mark is skipped. Bytes that are not UTF-8 text (or
    // a NUL) make the whole file unreadable: false, and the tape is empty.
    bool Parse(std::string bytes);

    // Replaces the lines by the file's. A missing file gives an empty tape
    // and true. A file larger than the saved-file limit, or one that would
    // be once saved as FileText writes it, gives its newest lines whose
    // saved form fits within the limit, and false with a reason that says
    // so. A file that cannot be read, is no regular file or is not text
    // gives false with the reason, and the tape is left empty.
    bool Load(const std::string& path, std::string& error);

    // Writes the file whole or not at all: a temporary file beside it is
    // written, then renamed over it, so a failed write keeps the old file.
    // A symbolic link to a regular file is written through and stays a link;
    // a link to anything else (a device, a pipe, a folder, nothing) is
    // itself replaced, and what it points at is never touched. Another
    // user's file is never written over. Where it fails, `previousKept`
    // says whether a file was there and is there as it was.
    bool Save(const std::string& path, std::string& error, bool* previousKept = nullptr) const;

    // The memory the lines take, for measuring.
    std::size_t Footprint() const { return text_.capacity() + marks_.capacity() * sizeof(std::size_t); }

private:
    struct View {
        std::string_view key, value;
    };
    View Line(std::size_t i) const;
    // The line held from `at`; `next` is where the one after it starts.
    View LineAt(std::size_t at, std::size_t& next) const;
    template <class F>
    void ForEach(F&& f) const;
    // Parse, giving the size of the file FileText would make of the lines.
    bool Parse(std::string bytes, std::size_t& fileSize);
    // Drops the oldest lines until the file the others make fits in `limit`
    // bytes; `fileSize` is the file all of them make.
    void KeepNewest(std::size_t fileSize, std::size_t limit);
    // The file's bytes in pieces; `put` returns false to stop.
    template <class Put>
    void FilePieces(Put&& put) const;

    std::string text_;                // the lines, each key [kValue value] kEnd
    std::vector<std::size_t> marks_;  // where lines 0, 64, 128 ... start
    std::size_t count_ = 0;
    // The last line looked up, so that rows read in order cost no search.
    mutable std::size_t cursorLine_ = 0, cursorAt_ = 0;
};

// Valid UTF-8 with every malformed sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view bytes);

// Whether the bytes are UTF-8 text: well formed, and no NUL.
bool IsUtf8Text(std::string_view bytes);

} // namespace k7q
