#include "pdfengine/pagecopy/content/partcheck.h"

#include "pdfengine/pagecopy/content/contentnames.h"
#include "pdfengine/pagecopy/content/contentoperators.h"
#include "pdfengine/stop.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

namespace pdfengine {

namespace {

// Tokens libqpdf reads after an inline image's EI to tell whether that EI
// ends the image (QPDFTokenizer::findEI looks at up to ten after it).
constexpr int TokensTellingImageEnd = 10;

// Whether libqpdf's tokenizer, meeting `token` among those after an EI,
// takes that EI as part of the image's data (QPDFTokenizer::findEI): a bad
// token, or a word that holds a control character or mixes letters with
// other characters.
bool looksLikeImageData(const QPDFTokenizer::Token& token)
{
    if (token.getType() == QPDFTokenizer::tt_bad)
        return true;
    if (token.getType() != QPDFTokenizer::tt_word)
        return false;
    bool letters = false, others = false;
    for (const char c : token.getValue()) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '*')
            letters = true;
        else if (static_cast<signed char>(c) < 32)
            return true;
        else
            others = true;
    }
    return letters && others;
}

// Whether an inline image whose data end at `input`'s position ends there in
// the whole content too. libqpdf placed that end at the first EI after which
// the next tokens, read up to the window's end, look like content; failing
// that, at the last EI it found. Where those tokens all lie in the window and
// look like content, the rest of the content cannot change that choice.
// Leaves `input` where it was.
bool imageEndPlacedWithin(const std::shared_ptr<InputSource>& input, qpdf_offset_t end)
{
    const qpdf_offset_t at = input->tell();
    QPDFTokenizer lookahead;
    lookahead.allowEOF();
    bool within = lookahead.readToken(input, "content part", true).getType() == QPDFTokenizer::tt_word;  // EI
    for (int i = 0; i < TokensTellingImageEnd && within; ++i) {
        const QPDFTokenizer::Token token = lookahead.readToken(input, "content part", true);
        within = token.getType() != QPDFTokenizer::tt_eof && input->tell() < end && !looksLikeImageData(token);
    }
    input->seek(at, SEEK_SET);
    return within;
}

// The type libqpdf's tokenizer gives a run of regular characters: an integer
// ([+-]digits), a real ([+-]digits.digits, either side of the point may be
// empty, not both), true, false, null, or else a word. Read for every word
// of content: its first byte tells most words (operators) apart at once.
QPDFTokenizer::token_type_e typeOfWord(std::string_view word)
{
    if (word.empty())
        return QPDFTokenizer::tt_word;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const char first = word[0];
    if (!isDigit(first) && first != '+' && first != '-' && first != '.') {
        if (first == 't' || first == 'f')
            return word == "true" || word == "false" ? QPDFTokenizer::tt_bool : QPDFTokenizer::tt_word;
        return first == 'n' && word == "null" ? QPDFTokenizer::tt_null : QPDFTokenizer::tt_word;
    }
    std::size_t at = first == '+' || first == '-' ? 1 : 0;
    const auto digits = [&] {
        const std::size_t from = at;
        while (at < word.size() && isDigit(word[at]))
            ++at;
        return at - from;
    };
    const std::size_t whole = digits();
    if (at == word.size())
        return whole > 0 ? QPDFTokenizer::tt_integer : QPDFTokenizer::tt_word;
    if (word[at] != '.')
        return QPDFTokenizer::tt_word;
    ++at;
    const std::size_t fraction = digits();
    return at == word.size() && whole + fraction > 0 ? QPDFTokenizer::tt_real : QPDFTokenizer::tt_word;
}

// Counts an operand token of `type` as readers count operands: "[" and "<<"
// open an object that "]" and ">>" close, any other token is one.
void countOperand(OperandCount& count, QPDFTokenizer::token_type_e type)
{
    switch (type) {
    case QPDFTokenizer::tt_array_open:
    case QPDFTokenizer::tt_dict_open:
        count.open();
        break;
    case QPDFTokenizer::tt_array_close:
    case QPDFTokenizer::tt_dict_close:
        count.close();
        break;
    default:
        count.whole();
        break;
    }
}

// Whether `op` begins an inline image or its data: BI or ID. Asked of
// every operator read.
bool beginsImage(std::string_view op)
{
    return op.size() == 2 && ((op[0] == 'B' && op[1] == 'I') || (op[0] == 'I' && op[1] == 'D'));
}

// Whether a word that starts with `first` may be a number, true, false or
// null: else it is an operator (typeOfWord).
bool mayBeOperand(char first)
{
    return (first >= '0' && first <= '9') || first == '+' || first == '-' || first == '.' || first == 't' ||
           first == 'f' || first == 'n';
}

// Where, in `text`, the white space and comments from `from` on that the
// window's end may have cut end for sure: after the last line end (which
// ends any comment), but before a comment that starts after it. Where a
// token follows them, that is at or after the token's start.
qpdf_offset_t endOfWholeSpace(std::string_view text, qpdf_offset_t from)
{
    const std::string_view space = text.substr(static_cast<std::size_t>(from));
    const std::size_t lineEnd = space.find_last_of("\r\n");
    const std::size_t afterLines = lineEnd == std::string_view::npos ? 0 : lineEnd + 1;
    const std::size_t comment = space.find('%', afterLines);
    return from + static_cast<qpdf_offset_t>(comment == std::string_view::npos ? space.size() : comment);
}

// The type libqpdf's tokenizer gives the token the engine's lexer read;
// tt_bad where the lexer leaves the token to libqpdf's tokenizer.
QPDFTokenizer::token_type_e typeOf(const ContentToken& token, const ContentLexer& lexer)
{
    switch (token.kind) {
    case ContentToken::Name:
        return QPDFTokenizer::tt_name;
    case ContentToken::String:
        return QPDFTokenizer::tt_string;
    case ContentToken::ArrayOpen:
        return QPDFTokenizer::tt_array_open;
    case ContentToken::ArrayClose:
        return QPDFTokenizer::tt_array_close;
    case ContentToken::DictOpen:
        return QPDFTokenizer::tt_dict_open;
    case ContentToken::DictClose:
        return QPDFTokenizer::tt_dict_close;
    case ContentToken::Word:
        return typeOfWord(lexer.textOf(token));
    default:
        return QPDFTokenizer::tt_bad;
    }
}

}  // namespace

bool PartState::apply(std::string_view op, std::uint32_t operands)
{
    const ContentOperator known = contentOperator(op);
    if (operands < known.operands)
        return false;
    switch (known.kind) {
    case OperatorKind::Unknown:
        return false;
    case OperatorKind::Concat:
    case OperatorKind::SetsSlot:
    case OperatorKind::StrokeSpace:
    case OperatorKind::FillSpace:
    case OperatorKind::StrokeDevice:
    case OperatorKind::FillDevice:
    case OperatorKind::StrokeColour:
    case OperatorKind::FillColour:
    case OperatorKind::GraphicsState:
    case OperatorKind::Clips:
        return m_saved > 0;
    case OperatorKind::Save:
        ++m_saved;
        return true;
    case OperatorKind::Restore:
        return --m_saved >= 0;
    case OperatorKind::BeginText:
        return !std::exchange(m_inText, true);
    case OperatorKind::EndText:
        return std::exchange(m_inText, false);
    case OperatorKind::InText:
        return m_inText;
    case OperatorKind::NextLineLeading:
    case OperatorKind::SpacingShows:
        // They show or move within the text object, and set what outlasts it.
        return m_inText && m_saved > 0;
    case OperatorKind::BeginMarked:
        ++m_marked;
        return true;
    case OperatorKind::EndMarked:
        return --m_marked >= 0;
    case OperatorKind::BuildsPath:
        m_pathOpen = true;
        return true;
    case OperatorKind::PaintsPath:
        return std::exchange(m_pathOpen, false);
    case OperatorKind::Neutral:
        return true;
    }
    return false;
}

bool PartState::leftAsFound() const
{
    return m_saved == 0 && m_marked == 0 && !m_inText && !m_pathOpen;
}

PartStateCheck::PartStateCheck(std::uint64_t limit, std::size_t window, ContentOperators* operators,
                               Tokens tokens, OperatorNames* names)
    : Pipeline("content part check", nullptr),
      m_limit(limit),
      m_window(std::max<std::size_t>(window, 1)),
      m_state(operators ? *operators : m_partState),
      m_names(names),
      m_tokens(tokens)
{
}

void PartStateCheck::write(unsigned char const* data, size_t length)
{
    pollStop();
    if (m_verdict)
        throw Decided();
    if (length > m_limit - m_written) {
        m_overLimit = true;
        m_verdict = false;
        throw Decided();
    }
    m_written += length;
    m_pending.append(reinterpret_cast<const char*>(data), length);
    // A cut token is read again only once as much again has come after it,
    // so that every byte is read a bounded number of times, and at the
    // latest once it may have gone beyond its bound.
    if (m_pending.size() >= std::min(std::max(m_window, 2 * m_heldCut), MaxHeldToken + m_window)) {
        readWindow(false);
        if (m_verdict)
            throw Decided();
    }
}

void PartStateCheck::finish()
{
    if (!m_verdict)
        readWindow(true);
}

inline void PartStateCheck::takeOperand(std::string_view raw, bool readsOperands)
{
    m_operandsLeft = true;
    if (readsOperands)
        m_state.operand(raw);
    if (m_inImageDictionary)
        m_image.take(raw);
}

inline bool PartStateCheck::takeOperator(std::string_view op)
{
    m_operandsLeft = false;
    if (m_names)
        m_names->op(op, contentOperator(op).namesResource);
    if (m_state.apply(op, m_operands.takeAll()))
        return true;
    m_verdict = false;
    return false;
}

bool PartStateCheck::takeWords(WordFinder& words, std::size_t& taken, bool readsOperands)
{
    for (;;) {
        const WordFinder::Word word = words.wordAt(taken);
        if (word.end == 0)
            return true;
        const std::string_view value(m_pending.data() + word.start, word.end - word.start);
        if (word.digits || (mayBeOperand(value[0]) && typeOfWord(value) != QPDFTokenizer::tt_word)) {
            m_operands.whole();
            takeOperand(value, readsOperands);
            if (m_names)
                m_names->word();
        } else if (beginsImage(value)) {
            return true;  // readWindow takes it
        } else if (!takeOperator(value)) {
            return false;
        }
        taken = word.end;
    }
}

// Reads the tokens of m_pending and takes their operators. Short of the
// content's end (`atEnd` false), a token that reaches the window's end may
// go on beyond it: it is kept, with what follows it, for the next window.
//
// The engine's lexer reads the tokens it reads as libqpdf's tokenizer does
// (the commonest, words parted by white space, found by WordFinder);
// libqpdf's tokenizer reads the rest, from the end of the token before:
// what the lexer leaves to it (a bad token, a brace, a name with an odd #
// escape), a filtered inline image's data, and the last token of the window
// (one that reaches its end may be cut, and libqpdf's reading of it decides
// where the cut token starts). The tokens, and so the operators and their
// operands' text, are libqpdf's either way. An unfiltered inline image's
// data is read by its length, as readers read it (inlineimage.h).
void PartStateCheck::readWindow(bool atEnd)
{
    m_tokenized += m_pending.size();
    Buffer view(reinterpret_cast<unsigned char*>(m_pending.data()), m_pending.size());
    auto input = std::make_shared<BufferInputSource>("content part", &view);
    const auto end = static_cast<qpdf_offset_t>(m_pending.size());
    const ContentLexer lexer(m_pending);
    WordFinder words(m_pending);
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();
    qpdf_offset_t taken = 0;  // bytes of m_pending whose tokens are taken
    QPDFTokenizer::Token token;  // the last that libqpdf's tokenizer read
    const auto cut = [&](const QPDFTokenizer::Token& read) {
        return !atEnd && (read.getType() == QPDFTokenizer::tt_eof || input->tell() >= end);
    };
    const bool lexed = m_tokens == Tokens::Lexed;
    const bool readsOperands = m_state.readsOperands();
    for (;;) {
        // Most tokens are numbers and operators that the window's end does
        // not cut: they are taken at once.
        if (lexed) {
            std::size_t wordsTaken = static_cast<std::size_t>(taken);
            if (!takeWords(words, wordsTaken, readsOperands))
                return;
            taken = static_cast<qpdf_offset_t>(wordsTaken);
        }
        const ContentToken lexedToken = lexed ? lexer.tokenAt(static_cast<std::size_t>(taken))
                                              : ContentToken{ContentToken::Bad, 0, 0};
        QPDFTokenizer::token_type_e type = typeOf(lexedToken, lexer);
        std::string_view value = lexer.textOf(lexedToken);
        auto after = static_cast<qpdf_offset_t>(lexedToken.end);  // where the token ends
        if (type == QPDFTokenizer::tt_bad || after >= end) {
            input->seek(taken, SEEK_SET);
            token = tokenizer.readToken(input, "content part", true);
            if (cut(token)) {
                // The cut token starts where libqpdf says, unless it is a comment
                // (libqpdf takes a comment as space before the next token).
                const qpdf_offset_t start = token.getType() == QPDFTokenizer::tt_eof ? end : input->getLastOffset();
                taken = std::min(start, endOfWholeSpace(m_pending, taken));
                break;
            }
            type = token.getType();
            value = token.getType() == QPDFTokenizer::tt_word ? token.getValue() : token.getRawValue();
            after = input->tell();
        }
        switch (type) {
        case QPDFTokenizer::tt_eof:
            m_atEnd = true;
            m_commentOpen = endOfWholeSpace(m_pending, taken) < end;
            m_verdict = m_state.leftAsFound();
            return;
        case QPDFTokenizer::tt_bad:
        case QPDFTokenizer::tt_brace_open:
        case QPDFTokenizer::tt_brace_close:
            m_verdict = false;
            return;
        case QPDFTokenizer::tt_word:
            break;
        default:
            countOperand(m_operands, type);
            takeOperand(value, readsOperands);
            if (m_names)
                m_names->operand(value);
            taken = after;
            continue;
        }
        if (!takeOperator(value))
            return;
        if (!beginsImage(value)) {
            taken = after;
            continue;
        }
        if (value == "BI") {
            m_image.clear();
            m_inImageDictionary = true;
        }
        if (PartState::beginsImageData(value)) {
            m_inImageDictionary = false;
            if (const std::optional<std::uint64_t> length = m_image.dataLength()) {
                // Readers read the data by its length, after the one
                // white-space byte that ends ID, then take the next EI
                // followed by white space for its end: EI is read next, as an
                // operator. Short of the end, that must lie in the window.
                const std::uint64_t dataEnd = static_cast<std::uint64_t>(after) + 1 + *length;
                const std::size_t imageEnd = dataEnd <= m_pending.size()
                                                 ? imageEndAfter(m_pending, static_cast<std::size_t>(dataEnd))
                                                 : std::string::npos;
                if (imageEnd == std::string::npos && !atEnd)
                    break;
                m_imagesExact = m_imagesExact && imageEnd != std::string::npos &&
                                imageEndsAtItsEI(m_pending, static_cast<std::size_t>(dataEnd), imageEnd);
                after = imageEnd == std::string::npos ? end : static_cast<qpdf_offset_t>(imageEnd);
            } else {
                m_imagesExact = false;
                // A filtered image's data runs to an EI that libqpdf finds by
                // looking at what follows it; short of the end, that must lie
                // in the window.
                char space = 0;
                input->seek(after, SEEK_SET);
                input->read(&space, 1);
                tokenizer.expectInlineImage(input);
                const QPDFTokenizer::Token image = tokenizer.readToken(input, "content part", true);
                if (cut(image) || (!atEnd && !imageEndPlacedWithin(input, end)))
                    break;
                if (image.getType() != QPDFTokenizer::tt_inline_image) {
                    m_verdict = false;
                    return;
                }
                after = input->tell();
            }
        }
        taken = after;
    }
    m_pending.erase(0, static_cast<std::size_t>(taken));
    m_heldCut = m_pending.size();
    if (m_heldCut > MaxHeldToken)
        m_verdict = false;
}

bool partLeavesStateAsFound(std::string_view text)
{
    PartStateCheck check(text.size());
    try {
        check.write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        check.finish();
    } catch (const PartStateCheck::Decided&) {
    }
    return check.verdict().value_or(false);
}

}  // namespace pdfengine
