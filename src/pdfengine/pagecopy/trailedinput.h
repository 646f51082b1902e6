#pragma once
// An input source that reads as another one followed by a few bytes of its
// own: a trailer dictionary for libqpdf's scan of a damaged file to find,
// where the file keeps its trailer only in a cross-reference stream that is
// not to be read (xrefstreams.h). The offsets of the file stay as they are.

#include <memory>
#include <string>

#include <qpdf/InputSource.hh>

namespace pdfengine {

class TrailedInputSource final : public InputSource {
public:
    TrailedInputSource(std::shared_ptr<InputSource> input, std::string trailer);

    qpdf_offset_t findAndSkipNextEOL() override;
    std::string const& getName() const override { return m_input->getName(); }
    qpdf_offset_t tell() override { return m_pos; }
    void seek(qpdf_offset_t offset, int whence) override;
    void rewind() override { m_pos = 0; }
    size_t read(char* out, size_t length) override;
    void unreadCh(char) override;

private:
    std::shared_ptr<InputSource> m_input;
    std::string m_trailer;
    qpdf_offset_t m_inputSize = 0;
    qpdf_offset_t m_pos = 0;
};

}  // namespace pdfengine
