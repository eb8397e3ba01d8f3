/*
 * Turns an RTF byte stream into a MutableAttributedString: read checks the size and the opening
 * "{\rtf", parse walks the bytes, and control words go through control, parameter, lookUp and
 * controlWord. Each brace pushes a copy of the enclosing Group, so closing it restores the earlier
 * character state and destination. Text bytes wait in pendingBytes_ until flushBytes decodes them
 * with the code page of the font in force, then pass one code unit at a time to character.
 * character either fills the font or colour table entry being read, or appends to text_.
 * Attributes are worked out again only after a state change, and a new run starts only when they
 * differ.
 */
#include "platform/text/Rtf.h"
#include "platform/text/RtfCodePage.h"
#include "platform/text/RtfNumbers.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace pf {

namespace {

// Where characters and control words of the current group go: document text, a font or colour
// table entry, or nowhere (Skip).
enum class Destination { Text, FontTable, ColorTable, ExpandedColorTable, Skip };

// Paragraph settings as they build up. \sl and \slmult are kept raw because their meaning depends
// on each other, and they are combined only in effective().
struct ParagraphState {
    ParagraphStyle style;
    // Set by any paragraph word; only then does attributes() attach a paragraph style.
    bool present = false;
    // The raw \sl value in twips, or in 240ths of a line when slMultiple is set.
    long long sl = 0;
    bool slMultiple = false;

    ParagraphStyle effective() const
    {
        ParagraphStyle s = style;
        // \sl360\slmult1 gives a line height multiple of 360 / 240 = 1.5. \sl240 alone raises the
        // minimum line height to at least 12 points. \sl-300 fixes both minimum and maximum at 15
        // points. \sl0 leaves the style untouched.
        if (sl != 0) {
            if (slMultiple) {
                s.lineHeightMultiple = double(sl) / 240.0;
            } else if (sl > 0) {
                s.minimumLineHeight = std::max(s.minimumLineHeight, double(sl) / 20.0);
            } else {
                s.minimumLineHeight = s.maximumLineHeight = double(-sl) / 20.0;
            }
        }
        return s;
    }
};

// Character formatting in force in one group. It is copied into each nested group, so closing a
// group undoes what was changed inside it.
struct CharState {
    int font = -1; // -1: the default font
    // In points, not the half points that \fs gives.
    double size = 12;
    bool bold = false;
    bool italic = false;
    // An index into the colour tables; 0 and below mean no colour set (see color()).
    int color = 0;
    bool shadow = false;
    double shadowX = 0, shadowY = 0, shadowBlur = 0;
    int shadowColor = 0;
    double baseline = 0;
    bool baselineSet = false; // an offset, zero included (\dn0)
    int unicodeSkip = 1;
    ParagraphState paragraph;
};

// One level of brace nesting; groups_.back() is the innermost open group.
struct Group {
    CharState state;
    Destination destination = Destination::Text;
};

// A colour table slot; set is false for an entry with no components, which reads as no colour.
struct ColorEntry {
    bool set = false;
    Color color;
};

// Reads one document from start to finish; it holds a reference to the data, so that data must
// outlive the reader.
class RtfReader {
public:
    RtfReader(const QByteArray& data, const RtfReadLimits& limits) : data_(data), limits_(limits) {}

    // On failure it returns nullopt and, when error is not null, a short message. Text already
    // read is not returned.
    std::optional<MutableAttributedString> read(QString* error)
    {
        auto fail = [&](const char* message) -> std::optional<MutableAttributedString> {
            if (error)
                *error = QString::fromLatin1(message);
            return std::nullopt;
        };
        if (data_.size() > limits_.maximumBytes)
            return fail("The RTF data is too large.");
        // Leading blanks are skipped, so "  \r\n{\rtf1..." is accepted.
        while (pos_ < data_.size() && std::strchr(" \t\r\n", data_[pos_]) && data_[pos_] != 0)
            ++pos_;
        // Because the data must start with '{', the first thing parse handles pushes a group, and
        // groups_ is non-empty for every later text byte and control word.
        if (!data_.mid(pos_, 5).startsWith("{\\rtf"))
            return fail("The data is not RTF.");
        // parse fails only when nesting exceeds limits_.maximumDepth.
        if (!parse())
            return fail("The RTF data is nested too deeply.");
        // Decodes any bytes still pending and closes the last run when the data ends before the
        // outermost group closes.
        flushBytes();
        flushRun();
        return MutableAttributedString(text_, std::move(runs_));
    }

private:
    bool atEnd() const { return pos_ >= data_.size(); }
    unsigned char peek() const { return static_cast<unsigned char>(data_[pos_]); }
    Group& group() { return groups_.back(); }
    CharState& state() { return groups_.back().state; }

    // Dispatches one byte at a time: braces open and close groups, a backslash starts a control,
    // and bare line breaks and NUL bytes are dropped. Any other byte is text.
    bool parse()
    {
        while (!atEnd()) {
            const unsigned char c = peek();
            if (c == '{') {
                flushBytes();
                ++pos_;
                if (int(groups_.size()) >= limits_.maximumDepth)
                    return false;
                // The new group starts as a copy of the enclosing one: formatting, paragraph state
                // and destination are all inherited.
                groups_.push_back(groups_.empty() ? Group{} : groups_.back());
                // "{\*" marks a destination that readers may ignore.
                if (pos_ + 1 < data_.size() && data_[pos_] == '\\' && data_[pos_ + 1] == '*') {
                    pos_ += 2;
                    ignorableGroup();
                }
            } else if (c == '}') {
                flushBytes();
                ++pos_;
                if (!groups_.empty())
                    groups_.pop_back();
                // Closing the outermost group ends the parse, even with data left over.
                if (groups_.empty())
                    return true; // the end of the document; anything after it is not read
                // The enclosing group's state is back in force, so the next character must work
                // out its attributes again.
                invalidateAttributes();
            } else if (c == '\\') {
                ++pos_;
                control();
            } else if (c == '\r' || c == '\n' || c == 0) {
                ++pos_; // line breaks of the file, also between the two bytes of a character
            } else {
                ++pos_;
                textByte(c);
            }
            if (groups_.empty())
                return true;
        }
        return true;
    }

    // {\* word ...}: kept only when we know the word; skipped otherwise.
    void ignorableGroup()
    {
        // The position is saved so that, unless the word is expandedcolortbl, it can be read again
        // as an ordinary control word.
        const qsizetype save = pos_;
        while (!atEnd() && (peek() == ' ' || peek() == '\r' || peek() == '\n'))
            ++pos_;
        if (!atEnd() && peek() == '\\') {
            ++pos_;
            QByteArray word;
            while (!atEnd() && std::isalpha(peek()) && word.size() < 32)
                word += char(data_[pos_++]);
            // The expanded colour table is the only ignorable destination kept. Its entries are
            // read from the start.
            if (word == "expandedcolortbl") {
                group().destination = Destination::ExpandedColorTable;
                expandedColors_.clear();
                entryValues_.clear();
                entryHasSpace_ = false;
                return;
            }
        }
        // Unknown starred groups are skipped. The word after \* is still handled by controlWord,
        // so a destination word there (fonttbl, say) sets its own destination over Skip.
        pos_ = save;
        group().destination = Destination::Skip;
    }

    // Reads an optional signed decimal parameter. \fs24 gives has = true and 24; \b gives has =
    // false and 0.
    long long parameter(bool& has)
    {
        bool negative = false;
        // A '-' counts only when a digit follows, so "\b-" has no parameter and the '-' stays as
        // text.
        if (!atEnd() && peek() == '-' && pos_ + 1 < data_.size() && std::isdigit(static_cast<unsigned char>(data_[pos_ + 1]))) {
            negative = true;
            ++pos_;
        }
        long long value = 0;
        has = false;
        while (!atEnd() && std::isdigit(peek())) {
            has = true;
            // Clamping on each digit keeps long digit strings from overflowing.
            value = std::min<long long>(value * 10 + (peek() - '0'), rtf::largestParameter);
            ++pos_;
        }
        return negative ? -value : value;
    }

    void control()
    {
        if (atEnd())
            return;
        const unsigned char c = peek();
        // Escaped \, { and } and \' escapes do not decode pending bytes first. The byte they give
        // can still complete a double-byte character when the code page takes it as a trail byte.
        if (c != '\'' && c != '\\' && c != '{' && c != '}')
            flushBytes();
        if (!std::isalpha(c)) {
            ++pos_;
            switch (c) {
            case '\\': case '{': case '}': textByte(c); break;
            case '\'': hexEscape(); break;
            case '~': character(0x00A0, false); break;
            case '_': character(0x2011, false); break;
            // A backslash before a line break of the file is a paragraph break.
            case '\r': case '\n': character('\n', false); break;
            default: break; // \- optional hyphen, \* outside a group start, and others
            }
            return;
        }
        // Longer words are cut, as no word we know is that long.
        char word[32];
        // Letters past 32 are read but not kept, so a long unknown word does not match any table
        // entry.
        std::size_t length = 0;
        while (!atEnd() && std::isalpha(peek())) {
            if (length < sizeof word)
                word[length++] = char(peek());
            ++pos_;
        }
        bool has = false;
        const long long value = parameter(has);
        // One space after a control word only delimits it; a second space is text.
        if (!atEnd() && peek() == ' ')
            ++pos_;
        controlWord(std::string_view(word, length), has, value);
    }

    void hexEscape()
    {
        // \'e9 gives the byte 0xE9, which then goes through textByte like any other text byte.
        int value = 0;
        for (int i = 0; i < 2; ++i) {
            // If the first digit is valid and the second is not, the first is still consumed.
            if (atEnd() || !std::isxdigit(peek()))
                return; // a cut escape reads as nothing
            const char h = char(peek());
            value = value * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
            ++pos_;
        }
        textByte(static_cast<unsigned char>(value));
    }

    // One byte of text, escaped or not: bytes of ASCII are characters of their own; other bytes are kept
    // until the text's code page can decode them, the two bytes of a double-byte character together.
    void textByte(unsigned char byte)
    {
        if (pendingSkip_ > 0) {
            --pendingSkip_; // a \uN's fallback counts in bytes
            return;
        }
        const int codePage = currentCodePage();
        // pendingBytes_ holds bytes of a single code page; a font change between bytes decodes
        // what came before.
        if (!pendingBytes_.isEmpty() && codePage != pendingCodePage_)
            flushBytes();
        // A byte that cannot be a second byte (a ';' ending a font name, say) ends a character cut short.
        if (awaitingTrailByte_ && rtf::isTrailByte(pendingCodePage_, byte)) {
            pendingBytes_ += char(byte);
            awaitingTrailByte_ = false;
            return;
        }
        // An ASCII byte decodes what is pending, then stands as its own character.
        if (byte < 0x80) {
            flushBytes();
            character(byte, false);
            return;
        }
        pendingBytes_ += char(byte);
        pendingCodePage_ = codePage;
        // After a lead byte, the next byte is taken as its trail when the code page allows one,
        // even a byte below 0x80.
        awaitingTrailByte_ = rtf::isLeadByte(codePage, byte);
    }

    void flushBytes()
    {
        // With no group open there is no destination to receive the characters, so the bytes stay
        // pending.
        if (pendingBytes_.isEmpty() || groups_.empty())
            return;
        const QString text = decoder_.decode(pendingCodePage_, pendingBytes_);
        pendingBytes_.clear();
        awaitingTrailByte_ = false;
        for (const QChar ch : text)
            character(ch.unicode(), true);
    }

    // The code page of the font in force (of the entry being read, in the font table), else the document's.
    int currentCodePage() const
    {
        const Group& g = groups_.back();
        if (g.destination == Destination::FontTable)
            return entryCodePage_ > 0 ? entryCodePage_ : documentCodePage_;
        // A character with no \f uses the \deff font; a font with no charset or \cpg uses the
        // document's code page.
        const auto font = fontCodePages_.constFind(g.state.font >= 0 ? g.state.font : defaultFont_);
        return font != fontCodePages_.constEnd() && *font > 0 ? *font : documentCodePage_;
    }

    void setEntryCodePage(int codePage)
    {
        entryCodePage_ = codePage;
        // Recorded under the font number read by the last \f in the table, for currentCodePage to
        // use in text.
        fontCodePages_.insert(currentFontNumber_, codePage);
    }

    static double twipsToPoints(long long v) { return double(v) / 20.0; }

    // A maximum as large as a parameter goes is what the writer makes of "no maximum" (the largest float,
    // as the shapes' default text has it).
    static double maximumLineHeight(long long v)
    {
        // Anything below the clamp is twips turned to points, and a negative value gives 0.
        return v >= rtf::largestParameter ? double(FLT_MAX) : std::max(0.0, twipsToPoints(v));
    }

    // The control words we act on. One table lookup per word: documents are mostly control words.
    enum class Word {
        Unknown, FontTable, ColorTable, Skipped, Bin, Red, Green, Blue, C, CsGray, F, FCharset, Cpg, AnsiCpg, Ansi,
        Mac, Pc, Pca, Deff, Fs, B, I, Cf, Plain, Shad, ShadX, ShadY, ShadR, ShadC, Up, Dn, Uc, U, Pard, Ql, Qr, Qc,
        Qj, QNatural, ParagraphPresent, SlMinimum, SlMaximum, SlLeading, Sl, SlMult, Sa, Fi, Par, Line, Tab, EmDash,
        EnDash, Bullet, LQuote, RQuote, LDblQuote, RDblQuote
    };

    // A sorted table searched in place: a word costs no allocation and no hash.
    static Word lookUp(std::string_view w)
    {
        using Entry = std::pair<std::string_view, Word>;
        // Built and sorted at compile time; the 93 must match the number of entries listed.
        static constexpr auto words = [] {
            std::array<Entry, 93> table{{
                {"fonttbl", Word::FontTable}, {"colortbl", Word::ColorTable}, {"bin", Word::Bin}, {"red", Word::Red},
                {"green", Word::Green}, {"blue", Word::Blue}, {"c", Word::C}, {"csgray", Word::CsGray},
                {"csgenericgray", Word::CsGray}, {"f", Word::F}, {"fcharset", Word::FCharset}, {"cpg", Word::Cpg},
                {"ansicpg", Word::AnsiCpg}, {"ansi", Word::Ansi}, {"mac", Word::Mac}, {"pc", Word::Pc}, {"pca", Word::Pca},
                {"deff", Word::Deff}, {"fs", Word::Fs}, {"b", Word::B}, {"i", Word::I}, {"cf", Word::Cf},
                {"plain", Word::Plain}, {"shad", Word::Shad}, {"shadx", Word::ShadX}, {"shady", Word::ShadY},
                {"shadr", Word::ShadR}, {"shadc", Word::ShadC}, {"up", Word::Up}, {"dn", Word::Dn}, {"uc", Word::Uc},
                {"u", Word::U}, {"pard", Word::Pard}, {"ql", Word::Ql}, {"qr", Word::Qr}, {"qc", Word::Qc},
                {"qj", Word::Qj}, {"qnatural", Word::QNatural}, {"pardirnatural", Word::ParagraphPresent},
                {"tx", Word::ParagraphPresent}, {"partightenfactor", Word::ParagraphPresent},
                {"pardeftab", Word::ParagraphPresent}, {"slminimum", Word::SlMinimum}, {"slmaximum", Word::SlMaximum},
                {"slleading", Word::SlLeading}, {"sl", Word::Sl}, {"slmult", Word::SlMult}, {"sa", Word::Sa},
                {"fi", Word::Fi}, {"par", Word::Par}, {"sect", Word::Par}, {"page", Word::Par}, {"row", Word::Par},
                {"line", Word::Line}, {"tab", Word::Tab}, {"cell", Word::Tab}, {"emdash", Word::EmDash},
                {"endash", Word::EnDash}, {"bullet", Word::Bullet}, {"lquote", Word::LQuote}, {"rquote", Word::RQuote},
                {"ldblquote", Word::LDblQuote}, {"rdblquote", Word::RDblQuote},
                // Destinations whose text is not the document's.
                {"stylesheet", Word::Skipped}, {"info", Word::Skipped}, {"pict", Word::Skipped}, {"object", Word::Skipped},
                {"header", Word::Skipped}, {"headerl", Word::Skipped}, {"headerr", Word::Skipped},
                {"headerf", Word::Skipped}, {"footer", Word::Skipped}, {"footerl", Word::Skipped},
                {"footerr", Word::Skipped}, {"footerf", Word::Skipped}, {"footnote", Word::Skipped},
                {"listtable", Word::Skipped}, {"listoverridetable", Word::Skipped}, {"revtbl", Word::Skipped},
                {"rsidtbl", Word::Skipped}, {"generator", Word::Skipped}, {"themedata", Word::Skipped},
                {"colorschememapping", Word::Skipped}, {"latentstyles", Word::Skipped}, {"datastore", Word::Skipped},
                {"xmlnstbl", Word::Skipped}, {"fldinst", Word::Skipped}, {"nonshppict", Word::Skipped},
                {"comment", Word::Skipped}, {"annotation", Word::Skipped}, {"txe", Word::Skipped}, {"xe", Word::Skipped},
                {"tc", Word::Skipped}}};
            // Sorted by std::string_view ordering, the same ordering that lower_bound uses below.
            std::sort(table.begin(), table.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
            return table;
        }();
        // A word listed twice would make lower_bound return either entry, so duplicates stop the
        // build.
        static_assert(std::adjacent_find(words.begin(), words.end(), [](const Entry& a, const Entry& b) {
                          return a.first == b.first;
                      }) == words.end(),
                      "each word once");
        // A binary search: about seven comparisons for 93 entries.
        const auto it = std::lower_bound(words.begin(), words.end(), w,
                                         [](const Entry& e, std::string_view key) { return e.first < key; });
        return it != words.end() && it->first == w ? it->second : Word::Unknown;
    }

    void controlWord(std::string_view w, bool has, long long v)
    {
        CharState& s = state();
        // A toggle with no parameter or a non-zero one turns on: \b and \b1 set bold, and \b0
        // clears it.
        const auto on = [&] { return !has || v != 0; };
        const Word word = lookUp(w);
        // Destinations.
        switch (word) {
        // Destination words are handled before the Skip check, so they take effect in any group.
        case Word::FontTable: group().destination = Destination::FontTable; return;
        case Word::ColorTable:
            group().destination = Destination::ColorTable;
            colors_.clear();
            entrySet_ = false;
            entryRgb_[0] = entryRgb_[1] = entryRgb_[2] = 0;
            return;
        case Word::Skipped: group().destination = Destination::Skip; return;
        // \binN is followed by N raw bytes, which are stepped over unread, never past the end of
        // the data.
        case Word::Bin: pos_ += std::clamp<long long>(v, 0, data_.size() - pos_); return;
        default: break;
        }
        // Skipped groups still track nesting, but their words change nothing.
        if (group().destination == Destination::Skip)
            return;
        if (group().destination == Destination::ColorTable) {
            switch (word) {
            // In the plain colour table only the components count; other words are ignored and do
            // not mark the entry set.
            case Word::Red: entryRgb_[0] = int(v); break;
            case Word::Green: entryRgb_[1] = int(v); break;
            case Word::Blue: entryRgb_[2] = int(v); break;
            default: return;
            }
            entrySet_ = true;
            return;
        }
        if (group().destination == Destination::ExpandedColorTable) {
            // \c values are collected in order (gray and alpha, or red, green, blue and alpha). A
            // cs word names the colour space, and only csgray and csgenericgray mean gray.
            if (word == Word::C) entryValues_.push_back(rtf::colorChannelFromRtf(v));
            else if (word == Word::CsGray) entryHasSpace_ = true, entryGray_ = true;
            else if (w.starts_with("cs")) entryHasSpace_ = true, entryGray_ = false;
            return;
        }
        switch (word) {
        case Word::F:
            // In the font table \f starts a new entry and clears its code page. In text it selects
            // a font by number.
            if (group().destination == Destination::FontTable) currentFontNumber_ = int(v), entryCodePage_ = 0;
            else s.font = int(v);
            break;
        case Word::FCharset:
            if (group().destination == Destination::FontTable)
                setEntryCodePage(rtf::codePageForCharset(int(std::clamp<long long>(v, 0, 255))));
            break;
        case Word::Cpg:
            if (group().destination == Destination::FontTable && v > 0)
                setEntryCodePage(int(std::min<long long>(v, 65535)));
            break;
        case Word::AnsiCpg: if (v > 0) documentCodePage_ = int(std::min<long long>(v, 65535)); break;
        case Word::Ansi: documentCodePage_ = rtf::ansiCodePage; break;
        case Word::Mac: documentCodePage_ = 10000; break;
        case Word::Pc: documentCodePage_ = 437; break;
        case Word::Pca: documentCodePage_ = 850; break;
        case Word::Deff: defaultFont_ = int(v); break;
        // \fs counts half points: \fs24 gives 12 points. A missing or zero parameter clamps to
        // 0.5.
        case Word::Fs: s.size = std::clamp<double>(double(v) / 2.0, 0.5, 10000.0); break;
        case Word::B: s.bold = on(); break;
        case Word::I: s.italic = on(); break;
        case Word::Cf: s.color = int(std::clamp<long long>(v, 0, 1 << 20)); break;
        case Word::Plain: {
            const ParagraphState keep = s.paragraph;
            const int skip = s.unicodeSkip;
            s = CharState();
            s.paragraph = keep;
            s.unicodeSkip = skip;
            break;
        }
        case Word::Shad: s.shadow = on(); break;
        case Word::ShadX: s.shadowX = twipsToPoints(v); break;
        case Word::ShadY: s.shadowY = twipsToPoints(v); break;
        case Word::ShadR: s.shadowBlur = std::max(0.0, twipsToPoints(v)); break;
        case Word::ShadC: s.shadowColor = int(std::clamp<long long>(v, 0, 1 << 20)); break;
        // \up0 is no offset; \dn0 an offset of zero (as we write one that was set).
        case Word::Up: s.baseline = has ? double(v) / 2.0 : 3.0, s.baselineSet = s.baseline != 0; break;
        case Word::Dn: s.baseline = has ? double(-v) / 2.0 : -3.0, s.baselineSet = true; break;
        case Word::Uc: s.unicodeSkip = int(std::clamp<long long>(v, 0, 8)); break;
        case Word::U: {
            if (!has)
                return;
            const long long code = v < 0 ? v + 65536 : v;
            if (code != 0)
                character(code > 0 && code <= 0xFFFF ? char16_t(code) : char16_t(0xFFFD), true);
            // Starts the fallback skip. It returns before the reset below, and attributes do not
            // change.
            pendingSkip_ = s.unicodeSkip;
            return;
        }
        case Word::Pard: s.paragraph = ParagraphState(); break;
        case Word::Ql: paragraphAlignment(TextAlignment::Left); break;
        case Word::Qr: paragraphAlignment(TextAlignment::Right); break;
        case Word::Qc: paragraphAlignment(TextAlignment::Center); break;
        case Word::Qj: paragraphAlignment(TextAlignment::Justified); break;
        case Word::QNatural: paragraphAlignment(TextAlignment::Natural); break;
        case Word::ParagraphPresent: s.paragraph.present = true; break;
        case Word::SlMinimum: paragraph().style.minimumLineHeight = std::max(0.0, twipsToPoints(v)); break;
        case Word::SlMaximum: paragraph().style.maximumLineHeight = maximumLineHeight(v); break;
        case Word::SlLeading: paragraph().style.lineSpacing = twipsToPoints(v); break;
        case Word::Sl: paragraph().sl = v; break;
        case Word::SlMult: paragraph().slMultiple = v != 0; break;
        case Word::Sa: paragraph().style.paragraphSpacing = twipsToPoints(v); break;
        case Word::Fi: paragraph().style.firstLineHeadIndent = twipsToPoints(v); break;
        case Word::Par: character('\n', true); break;
        case Word::Line: character(0x2028, true); break;
        case Word::Tab: character('\t', true); break;
        case Word::EmDash: character(0x2014, true); break;
        case Word::EnDash: character(0x2013, true); break;
        case Word::Bullet: character(0x2022, true); break;
        case Word::LQuote: character(0x2018, true); break;
        case Word::RQuote: character(0x2019, true); break;
        case Word::LDblQuote: character(0x201C, true); break;
        case Word::RDblQuote: character(0x201D, true); break;
        default: return; // unknown words, and table words outside their tables, are skipped
        }
        // Any other word acted on cancels a fallback skip still pending; unknown words return
        // above and leave it.
        pendingSkip_ = 0;
        invalidateAttributes();
    }

    ParagraphState& paragraph()
    {
        // Any paragraph word marks the paragraph present, so its style is attached from then on,
        // even with default values.
        state().paragraph.present = true;
        return state().paragraph;
    }

    void paragraphAlignment(TextAlignment a) { paragraph().style.alignment = a; }

    // One code unit of text (or of a table entry). `fromWord` marks characters written as control words,
    // which are never a \u fallback and never end a table entry.
    void character(char16_t unit, bool fromWord)
    {
        if (!fromWord && pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        if (unit == 0)
            return; // NUL, however written, is not text
        switch (group().destination) {
        case Destination::Skip:
            return;
        case Destination::FontTable:
            // A ';' written as \'3b ends a font entry too, but one made by a control word does
            // not. Names stop growing at 256 units.
            if (unit == ';' && !fromWord) {
                fontNames_.insert(currentFontNumber_, fontName_.trimmed());
                fontName_.clear();
            } else if (fontName_.size() < 256) {
                fontName_ += QChar(unit);
            }
            return;
        case Destination::ColorTable:
            if (unit == ';') {
                // An entry with no \red, \green or \blue stays unset. The usual leading ";"
                // therefore makes index 0 the automatic colour.
                colors_.push_back(entrySet_ ? ColorEntry{true, Color(std::clamp(entryRgb_[0], 0, 255) / 255.0,
                                      std::clamp(entryRgb_[1], 0, 255) / 255.0, std::clamp(entryRgb_[2], 0, 255) / 255.0)}
                                            : ColorEntry{});
                entrySet_ = false;
                entryRgb_[0] = entryRgb_[1] = entryRgb_[2] = 0;
            }
            return;
        case Destination::ExpandedColorTable:
            if (unit == ';') {
                ColorEntry e;
                const auto& c = entryValues_;
                // A gray entry takes its level from c[0] and its alpha from c[1]. Any other colour
                // space needs three values, with an optional fourth for alpha. Anything else is an
                // unset entry.
                if (entryHasSpace_ && entryGray_ && !c.empty())
                    e = {true, Color(c[0], c[0], c[0], c.size() > 1 ? c[1] : 1.0)};
                else if (entryHasSpace_ && c.size() >= 3)
                    e = {true, Color(c[0], c[1], c[2], c.size() > 3 ? c[3] : 1.0)};
                expandedColors_.push_back(e);
                entryValues_.clear();
                entryHasSpace_ = false;
            }
            return;
        case Destination::Text:
            break;
        }
        // The text length in UTF-16 units is held to the byte limit; characters beyond it are
        // dropped.
        if (text_.size() >= limits_.maximumBytes)
            return;
        // Attributes are built only after a state change. Equal attributes extend the current run,
        // so "{\b0 x}" inside plain text still gives a single run.
        if (!attributesValid_) {
            TextAttributes a = attributes();
            if (!(a == current_)) {
                flushRun();
                current_ = std::move(a);
            }
            attributesValid_ = true;
        }
        text_ += QChar(unit);
        ++runLength_;
    }

    void invalidateAttributes() { attributesValid_ = false; }

    void flushRun()
    {
        if (runLength_ > 0)
            runs_.push_back({runLength_, current_});
        runLength_ = 0;
    }

    std::optional<Color> color(int index) const
    {
        // Index 0 is the automatic colour, so it gives no foreground colour.
        if (index <= 0)
            return std::nullopt;
        // An index set in the expanded table wins over the same index in the plain one.
        if (size_t(index) < expandedColors_.size() && expandedColors_[size_t(index)].set)
            return expandedColors_[size_t(index)].color;
        if (size_t(index) < colors_.size() && colors_[size_t(index)].set)
            return colors_[size_t(index)].color;
        return std::nullopt;
    }

    TextAttributes attributes() const
    {
        const CharState& s = groups_.back().state;
        TextAttributes a;
        const int number = s.font >= 0 ? s.font : defaultFont_;
        const auto name = fontNames_.constFind(number);
        // A font number missing from the table, or with an empty name, falls back to Helvetica at
        // the group's size.
        Font font(name != fontNames_.constEnd() && !name->isEmpty() ? *name : QStringLiteral("Helvetica"), s.size);
        // A trait is added only when the named face lacks it, so "Helvetica-Bold" with \b stays as
        // named.
        if (s.bold && !font.isBold())
            font = font.withTrait(FontTrait::Bold);
        if (s.italic && !font.isItalic())
            font = font.withTrait(FontTrait::Italic);
        a.font = font;
        a.foregroundColor = color(s.color);
        if (s.paragraph.present)
            a.paragraphStyle = s.paragraph.effective();
        if (s.shadow) {
            Shadow shadow;
            shadow.offset = Size(s.shadowX, s.shadowY);
            shadow.blur = s.shadowBlur;
            if (auto c = color(s.shadowColor))
                shadow.color = *c;
            a.shadow = shadow;
        }
        if (s.baselineSet)
            a.baselineOffset = s.baseline;
        return a;
    }

    // Not owned: the QByteArray passed to the constructor.
    const QByteArray& data_;
    RtfReadLimits limits_;
    qsizetype pos_ = 0;
    // The open groups, outermost first. Empty before the first '{' and after the matching '}'.
    std::vector<Group> groups_;
    int pendingSkip_ = 0;

    // Font number to the name read from the font table, trimmed.
    QHash<int, QString> fontNames_;
    int defaultFont_ = 0;
    // Set by \f inside the font table; names the entry that the next ';' completes.
    int currentFontNumber_ = 0;
    QString fontName_;

    int documentCodePage_ = rtf::ansiCodePage;
    // A code page of 0 or below falls back to the document's.
    QHash<int, int> fontCodePages_; // font number -> code page of its character set (0: the document's)
    int entryCodePage_ = 0;         // of the font table entry being read
    rtf::ByteDecoder decoder_;
    QByteArray pendingBytes_;       // text bytes not yet decoded, all of pendingCodePage_
    int pendingCodePage_ = rtf::ansiCodePage;
    bool awaitingTrailByte_ = false;

    std::vector<ColorEntry> colors_;
    std::vector<ColorEntry> expandedColors_;
    // Red, green and blue of the plain table entry being read, each clamped to 0..255 when stored.
    int entryRgb_[3] = {0, 0, 0};
    bool entrySet_ = false;
    // The \c values of the expanded table entry being read.
    std::vector<double> entryValues_;
    bool entryHasSpace_ = false;
    bool entryGray_ = false;

    QString text_;
    std::vector<AttributeRun> runs_;
    // Attributes of the run being built; runLength_ counts its characters.
    TextAttributes current_;
    qsizetype runLength_ = 0;
    // False after any state change; the next text character works its attributes out again.
    bool attributesValid_ = false;
};

} // namespace

std::optional<MutableAttributedString> attributedStringFromRtf(const QByteArray& data, QString* error, const RtfReadLimits& limits)
{
    // A new reader for each call, so no state is shared between calls.
    return RtfReader(data, limits).read(error);
}

} // namespace pf
