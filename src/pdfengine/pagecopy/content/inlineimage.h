#pragma once
// Where an inline image's data ends, as readers find it. Private to the
// engine.
//
// poppler and MuPDF read an unfiltered inline image's data by its length,
// which its dictionary gives (/W, /H, /BPC and /CS, or /IM), and then look
// for the next EI followed by white space; a filtered image's data ends
// where its filters end, which only decoding tells. libqpdf's tokenizer
// instead guesses the end at an EI after which the content reads well: a
// text "EI" within the data is taken for the end.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pdfengine {

// The dictionary of an inline image, taken token by token (the operands
// between BI and ID, as written).
class InlineImageDictionary {
public:
    // Starts a new dictionary (at BI).
    void clear();
    // Takes the next operand token as written.
    void take(std::string_view raw);
    // The length of the image's data, where the dictionary gives it: the
    // image is unfiltered, of a size and a device, indexed or mask colour
    // space readers read alike. nullopt otherwise.
    std::optional<std::uint64_t> dataLength() const;

private:
    // For each key at the top level (abbreviations spelled out): the first
    // token of its value and, where that opens an array, the array's first
    // item.
    struct Value {
        std::string first;
        std::string firstItem;
    };
    std::map<std::string, Value> m_values;
    std::string m_key;  // the key whose value comes next; empty: a key comes
    int m_depth = 0;    // arrays and dictionaries open within a value
};

// Where, in `text` from `from` on, the inline image data ending at `from`
// is followed by the EI that ends the image as readers find it: the first
// "EI" followed by white space or the text's end. npos where there is none.
std::size_t imageEndAfter(std::string_view text, std::size_t from);

// Whether, in `text`, the image data that ends at `dataEnd` is followed by
// white space alone up to the EI at `imageEnd` (imageEndAfter): readers
// that read the data by its length and readers that look for its EI then
// end the image at the same place.
bool imageEndsAtItsEI(std::string_view text, std::size_t dataEnd, std::size_t imageEnd);

}  // namespace pdfengine
