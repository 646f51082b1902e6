#pragma once
// The "Page Header & Footer" page: a text line or an image at the top and at
// the bottom of every destination page, each with its position, fit mode
// (page or section), web link and, for text, font, size, effect, render
// mode and colour; for an image, a fit option. Texts may hold the tokens
// "#[PageNumber]", "#[FileName]", "#[BuildDate]" and "#[BuildTime]".
// Section "Settings\\PDFPageHeader&Footer", prefix "PDFPageHeader&Footer".
//
// The page's widget moves the texts of its boxes, the face chosen in each
// font list (position and name) and the picked colours into the working
// values before OnApply. OnApply refuses an image header or footer whose
// file is not an existing regular file; on success it commits and emits
// valuesCommitted(), at which the widget stores its recent-entry lists.
#include "settings/decorationvalues.h"
#include "settings/valuespage.h"

#include <QStringList>

namespace tamvero::settings {

// Declared ahead of the page's values, which use them; the page re-exports them.
namespace header_footer {
inline constexpr int kTextType = 0;
inline constexpr int kImageType = 1;

// One header or footer: the values a build takes, and the position of the
// face in the font list when it was stored (the list may have changed since;
// the face is found by name first).
struct Block : DecorationValues {
    int FontIndex = 0;
    friend bool operator==(const Block&, const Block&) = default;
};
}  // namespace header_footer

// The values the page's controls are bound to (the page's WorkingValues).
struct HeaderFooterValues {
    header_footer::Block header;
    header_footer::Block footer;
    friend bool operator==(const HeaderFooterValues&, const HeaderFooterValues&) = default;
};

class CPDFSettingsPDFPageHeaderFooterPropertyPage : public ValuesPage<HeaderFooterValues> {
    Q_OBJECT
public:
    enum Part { Header = 0, Footer = 1 };
    static constexpr int kTextType = header_footer::kTextType;
    static constexpr int kImageType = header_footer::kImageType;
    static constexpr int kTokenCount = 4;

    using Block = header_footer::Block;

    explicit CPDFSettingsPDFPageHeaderFooterPropertyPage(platform::ProfileStore& store);

    int GetHeaderType() const { return m_committed.header.Type; }
    QString GetHeaderText() const { return m_committed.header.TextContent; }
    QString GetHeaderImageFile() const { return m_committed.header.ImageContent; }
    QString GetHeaderWebLink() const { return m_committed.header.WebLink; }
    int GetHeaderPosition() const { return m_committed.header.Position; }
    int GetHeaderFitMode() const { return m_committed.header.FitMode; }
    int GetHeaderImageFitOption() const { return m_committed.header.ImageFitOptions; }
    int GetHeaderFontIndex() const { return m_committed.header.FontIndex; }
    QString GetHeaderFontName() const { return m_committed.header.FontName; }
    int GetHeaderTextSize() const { return m_committed.header.Size; }
    int GetHeaderTextEffect() const { return m_committed.header.Effect; }
    int GetHeaderRenderMode() const { return m_committed.header.RenderMode; }
    int GetHeaderTextColorRed() const { return int(redOf(m_committed.header.Color)); }
    int GetHeaderTextColorGreen() const { return int(greenOf(m_committed.header.Color)); }
    int GetHeaderTextColorBlue() const { return int(blueOf(m_committed.header.Color)); }

    int GetFooterType() const { return m_committed.footer.Type; }
    QString GetFooterText() const { return m_committed.footer.TextContent; }
    QString GetFooterImageFile() const { return m_committed.footer.ImageContent; }
    QString GetFooterWebLink() const { return m_committed.footer.WebLink; }
    int GetFooterPosition() const { return m_committed.footer.Position; }
    int GetFooterFitMode() const { return m_committed.footer.FitMode; }
    int GetFooterImageFitOption() const { return m_committed.footer.ImageFitOptions; }
    int GetFooterFontIndex() const { return m_committed.footer.FontIndex; }
    QString GetFooterFontName() const { return m_committed.footer.FontName; }
    int GetFooterTextSize() const { return m_committed.footer.Size; }
    int GetFooterTextEffect() const { return m_committed.footer.Effect; }
    int GetFooterRenderMode() const { return m_committed.footer.RenderMode; }
    int GetFooterTextColorRed() const { return int(redOf(m_committed.footer.Color)); }
    int GetFooterTextColorGreen() const { return int(greenOf(m_committed.footer.Color)); }
    int GetFooterTextColorBlue() const { return int(blueOf(m_committed.footer.Color)); }

    const Block& committed(Part part) const { return part == Header ? m_committed.header : m_committed.footer; }
    using ValuesPage::working;
    Block& working(Part part) { return part == Header ? m_working.header : m_working.footer; }
    const Block& working(Part part) const { return part == Header ? m_working.header : m_working.footer; }

    // What the content box shows for a type: the text or the image file.
    QString contentForType(Part part, int type) const;
    // The type list changed: what the box held so far is kept in the value
    // of the type it belonged to; answers the content of the new type.
    QString switchType(Part part, int newType, const QString& boxText);
    // A token from the "..." menu: appended to what the box holds now (which
    // becomes the working text); answers the new text.
    QString appendToken(Part part, int token, const QString& boxText);

    bool OnApply() override;
    // The refusal text of the working values, empty when they pass.
    QString validationProblem() const;

    // Texts of the lists.
    static QStringList typeTexts(Part part);
    static QStringList positionTexts();
    static QStringList fitModeTexts();
    static QStringList fitOptionTexts(Part part);
    static QStringList textSizeTexts();
    static QStringList effectTexts();
    static QStringList renderModeTexts();
    static QStringList tokenMenuTexts();
    static QString tokenMacro(int token);
    // The filter of the image file chooser (Qt's form).
    static QString imageFileFilter();
    // The recent-entry lists: always in this section, under these key prefixes.
    static QString historySection();
    static QString contentHistoryPrefix(Part part);
    static QString webLinkHistoryPrefix(Part part);

Q_SIGNALS:
    // OnApply committed the working values.
    void valuesCommitted();

protected:
    void readValues(const PageProfile& profile) override;
    void writeValues(PageProfile& profile) const override;
};

}  // namespace tamvero::settings
