#include "panels/TapeLines.h"
#include "shell/SavedFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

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

// Tabs and line breaks would split the line in the file.
void AppendField(std::string& out, const std::string& text) {
    for (char c : text) out += (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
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

std::string TapeLines::CopyText() const {
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i) out += '\r';
        out += lines_[i].key;
        out += '\t';
        out += lines_[i].value;
    }
    return out;
}

std::string TapeLines::FileText() const {
    std::string out;
    std::size_t size = 0;
    for (const TapeLine& l : lines_) size += l.key.size() + l.value.size() + 3;
    out.reserve(size);
    for (const TapeLine& l : lines_) {
        AppendField(out, l.key);
        out += '\t';
        AppendField(out, l.value);
        out += "\r\n";
    }
    return out;
}

std::vector<TapeLine> TapeLines::Parse(std::string_view bytes) {
    std::vector<TapeLine> lines;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = bytes.substr(pos, end - pos);
        pos = end;
        if (pos < bytes.size()) pos += (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ? 2 : 1;

        TapeLine t;
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            t.key = ValidUtf8(line);
        } else {
            t.key = ValidUtf8(line.substr(0, tab));
            const std::string_view rest = line.substr(tab + 1);
            t.value = ValidUtf8(rest.substr(0, rest.find('\t')));
        }
        lines.push_back(std::move(t));
    }
    return lines;
}

bool TapeLines::Load(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    lines_.clear();
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (st.type() == fs::file_type::not_found) return true;
    // A pipe or a device would block or never end.
    if (ec || st.type() != fs::file_type::regular) {
        error = ec ? ec.message() : "It is not a regular file.";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    std::string bytes;
    const auto size = fs::file_size(path, ec);
    if (!ec) bytes.reserve(static_cast<std::size_t>(size));
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "The file could not be read.";
        return false;
    }
    lines_ = Parse(bytes);
    return true;
}

bool TapeLines::Save(const std::string& path, std::string& error) const {
    return SavedFile::WriteAtomically(path, FileText(), error);
}

std::string TapeLines::SetAside(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    const std::string bad = path + ".bad";
    std::error_code ec;
    // rename() replaces a file but not a folder by a file or the other way
    // round; an older copy is removed first, unless it is a folder with
    // something in it (that is not ours to throw away).
    const fs::file_status old = fs::symlink_status(bad, ec);
    const bool folder = fs::is_directory(fs::symlink_status(path, ec));
    if (fs::exists(old) && (folder || fs::is_directory(old)) && !fs::remove(bad, ec)) {
        error = ec ? ec.message() : "An older copy could not be replaced.";
        if (fs::is_directory(old)) error = "\"" + bad + "\" is a folder that is not empty.";
        return {};
    }
    fs::rename(path, bad, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    return bad;
}

} // namespace k7q
