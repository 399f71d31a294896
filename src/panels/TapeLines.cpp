#include "panels/TapeLines.h"
#include "platform/FileReasons.h"
#include "platform/SavedFile.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace k7q {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence at s[i], or 0 when malformed.
std::size_t SequenceLength(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) n = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0) lo = 0xA0;       // no overlong forms
        else if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0) lo = 0x90;
        else if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    return n;
}

// Tabs and line breaks would split the line in the file, and a NUL would
// make it no text; no control character belongs on paper.
void AppendField(std::string& out, std::string_view text) {
    for (char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') ? ' ' : c;
}

// Drops the line cut by the start of a tail read: the bytes before the first
// line that starts inside them. The byte before the tail, bytes[0], is kept
// for this only.
void DropCutLine(std::string& bytes) {
    std::size_t i = 1;
    while (i < bytes.size() && !(bytes[i - 1] == '\n' || (bytes[i - 1] == '\r' && bytes[i] != '\n'))) ++i;
    bytes.erase(0, std::min(i, bytes.size()));
}

} // namespace

std::string ValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
    if (i == bytes.size()) return std::string(bytes);  // plain ASCII, the usual case
    std::string out(bytes.substr(0, i));
    out.reserve(bytes.size());
    while (i < bytes.size()) {
        const std::size_t n = SequenceLength(bytes, i);
        if (n == 0) {
            out += kReplacement;
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

namespace {
// The two marks of the held text; neither byte occurs in UTF-8.
constexpr char kValue = '\xFE', kEnd = '\xFF';
constexpr std::size_t kMarkEvery = 64;
// What a line's file form adds to its two texts: TAB, CR and LF.
constexpr std::size_t kFileMarks = 3;
} // namespace

bool IsUtf8Text(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == 0) return false;
        if (b < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = SequenceLength(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

void TapeLines::Append(std::string_view key, std::string_view value) {
    // A loaded file's last line may lack its end.
    if (count_ > 0 && !text_.empty() && text_.back() != kEnd) text_ += kEnd;
    if (count_ % kMarkEvery == 0) marks_.push_back(text_.size());
    text_ += ValidUtf8(key);
    text_ += kValue;
    text_ += ValidUtf8(value);
    text_ += kEnd;
    ++count_;
}

void TapeLines::Clear() {
    std::string().swap(text_);
    std::vector<std::size_t>().swap(marks_);
    count_ = cursorLine_ = cursorAt_ = 0;
}

TapeLines::View TapeLines::Line(std::size_t i) const {
    std::size_t line = i / kMarkEvery * kMarkEvery, at = marks_[i / kMarkEvery];
    if (cursorLine_ <= i && cursorLine_ > line && cursorLine_ < count_) {
        line = cursorLine_;
        at = cursorAt_;
    }
    for (; line < i; ++line) at = text_.find(kEnd, at) + 1;
    cursorLine_ = i;
    cursorAt_ = at;
    std::size_t next;
    return LineAt(at, next);
}

TapeLines::View TapeLines::LineAt(std::size_t at, std::size_t& next) const {
    std::size_t end = text_.find(kEnd, at);
    if (end == std::string::npos) end = text_.size();
    next = end + 1;
    const std::string_view l = std::string_view(text_).substr(at, end - at);
    const std::size_t mark = l.find(kValue);
    if (mark == std::string_view::npos) return {l, {}};
    return {l.substr(0, mark), l.substr(mark + 1)};
}

template <class F>
void TapeLines::ForEach(F&& f) const {
    std::size_t at = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        const View v = LineAt(at, at);
        f(v.key, v.value);
    }
}

TapeLine TapeLines::operator[](std::size_t i) const {
    const View v = Line(i);
    return {std::string(v.key), std::string(v.value)};
}

std::vector<TapeLine> TapeLines::Lines() const {
    std::vector<TapeLine> out;
    out.reserve(count_);
    ForEach([&](std::string_view k, std::string_view v) { out.push_back({std::string(k), std::string(v)}); });
    return out;
}

std::string TapeLines::CopyText() const {
    std::string out;
    out.reserve(text_.size() + count_);
    ForEach([&](std::string_view k, std::string_view v) {
        out += k;
        out += '\t';
        out += v;
        out += '\r';
    });
    if (!out.empty()) out.pop_back();
    return out;
}

template <class Put>
void TapeLines::FilePieces(Put&& put) const {
    constexpr std::size_t kPiece = 1 << 16;
    std::string piece;
    piece.reserve(kPiece);
    bool more = true;
    ForEach([&](std::string_view k, std::string_view v) {
        if (!more) return;
        AppendField(piece, k);
        piece += '\t';
        AppendField(piece, v);
        piece += "\r\n";
        if (piece.size() >= kPiece) {
            more = put(std::string_view(piece));
            piece.clear();
        }
    });
    if (more && !piece.empty()) put(std::string_view(piece));
}

std::string TapeLines::FileText() const {
    std::string out;
    FilePieces([&](std::string_view piece) {
        out += piece;
        return true;
    });
    return out;
}

bool TapeLines::Parse(std::string bytes) {
    std::size_t fileSize;
    return Parse(std::move(bytes), fileSize);
}

bool TapeLines::Parse(std::string bytes, std::size_t& fileSize) {
    Clear();
    std::size_t r = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (!IsUtf8Text(std::string_view(bytes).substr(r))) return false;
    // Rewritten in place: no line grows, as its TAB or its line break
    // becomes a mark, so the file's own bytes hold the lines.
    char* d = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t w = 0, count = 0, size = 0;
    std::vector<std::size_t> marks;
    while (r < n) {
        if (count % kMarkEvery == 0) marks.push_back(w);
        std::size_t e = r;
        while (e < n && d[e] != '\r' && d[e] != '\n') ++e;
        const bool ended = e < n;
        const std::size_t next = !ended ? n : e + ((d[e] == '\r' && e + 1 < n && d[e + 1] == '\n') ? 2 : 1);
        const void* tab = std::memchr(d + r, '\t', e - r);
        const std::size_t keyEnd = tab ? static_cast<std::size_t>(static_cast<const char*>(tab) - d) : e;
        std::memmove(d + w, d + r, keyEnd - r);
        w += keyEnd - r;
        if (tab) {
            d[w++] = kValue;
            std::memmove(d + w, d + keyEnd + 1, e - keyEnd - 1);
            w += e - keyEnd - 1;
        }
        if (ended) d[w++] = kEnd;
        size += e - r - (tab ? 1 : 0) + kFileMarks;
        ++count;
        r = next;
    }
    bytes.resize(w);
    marks.shrink_to_fit();
    text_ = std::move(bytes);
    marks_ = std::move(marks);
    count_ = count;
    fileSize = size;
    return true;
}

bool TapeLines::Load(const std::string& path, std::string& error) {
    using SavedFile::ReadOutcome;
    Clear();
    std::string bytes;
    FileProblem why;
    ReadOutcome got = SavedFile::Read(path, SavedFile::kMaxSize, bytes, why);
    // A long tape opens with its newest lines: the limit's worth of bytes,
    // read with the one before them to see whether a line starts there.
    bool fromStart = true;
    if (got == ReadOutcome::TooLarge)
        got = SavedFile::ReadTail(path, SavedFile::kMaxSize + 1, bytes, why, fromStart);
    if (got == ReadOutcome::Missing) return true;
    if (got != ReadOutcome::Ok) {
        error = FileReasons::Why(why);
        return false;
    }
    const bool read = fromStart && bytes.size() <= SavedFile::kMaxSize;
    std::size_t fileSize = 0;
    try {
        if (!read) DropCutLine(bytes);
        if (!Parse(std::move(bytes), fileSize)) {
            error = "It is not UTF-8 text as the calculator writes it.";
            return false;
        }
    } catch (const std::bad_alloc&) {
        Clear();
        error = SavedFile::kNotEnoughMemory;
        return false;
    }
    // The limit holds for the file the next save writes, not only for this
    // one: line ends written as CR LF, and TABs added, can make it larger.
    const bool fits = fileSize <= SavedFile::kMaxSize;
    if (read && fits) return true;
    if (!fits) KeepNewest(fileSize, SavedFile::kMaxSize);
    const std::string limit = std::to_string(SavedFile::kMaxSize >> 20) + " MiB";
    error = read ? "As the calculator saves it, with a TAB and CR LF in each line, it would be larger than " + limit +
                       ", more than the calculator reads."
                 : FileReasons::Why({FileProblem::Kind::TooLarge, {}, 0, 0, SavedFile::kMaxSize});
    error += "\n" + (count_ == 0 ? "No line of it fits within " + limit + ", so the tape opens empty."
                                  : "The tape opens with its newest " + std::to_string(count_) +
                                        (count_ == 1 ? " line" : " lines") + ", as many as " + limit + " holds.");
    return false;
}

void TapeLines::KeepNewest(std::size_t fileSize, std::size_t limit) {
    std::size_t at = 0, dropped = 0;
    while (dropped < count_ && fileSize > limit) {
        const View v = LineAt(at, at);
        fileSize -= v.key.size() + v.value.size() + kFileMarks;
        ++dropped;
    }
    text_.erase(0, std::min(at, text_.size()));
    count_ -= dropped;
    marks_.clear();
    at = 0;
    for (std::size_t i = 0; i < count_; ++i, at = text_.find(kEnd, at) + 1)
        if (i % kMarkEvery == 0) marks_.push_back(at);
    marks_.shrink_to_fit();
    cursorLine_ = cursorAt_ = 0;
}

bool TapeLines::Save(const std::string& path, std::string& error, bool* previousKept) const {
    // Written piece by piece: a long tape is never held twice.
    FileProblem why;
    if (SavedFile::WriteAtomically(
            path, [&](const SavedFile::PutPiece& put) { FilePieces(put); }, why, SavedFile::Folder::Kept,
            previousKept))
        return true;
    error = FileReasons::Why(why);
    return false;
}

} // namespace k7q
