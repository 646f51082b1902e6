/*
 * The dialog keeps its choices in plain members, apart from its widgets. DoModal copies the
 * members into the controls through loadControls, accept copies the controls back, and a rejected
 * dialog leaves the members untouched. LoadSettings fills the members from a profile store and
 * remembers the section, prefix and store, so SaveSettings writes them to the same place.
 * choices() hands them to a list as a FilterChoices. The "Show all files" radio button decides
 * whether the seven type boxes can be used.
 */
#include "filelists/ui/filefilterdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/profilestore.h"

namespace tamvero::filelists {

namespace {

// Puts the prefix in place of %1 in the format: prefix "P" and "%1_ShowPDFFile" give
// "P_ShowPDFFile".
QString valueName(const QString& prefix, const char* format)
{
    return QString::fromLatin1(format).arg(prefix);
}

}  // namespace

// The widgets are made without a parent; adding them to the layouts below makes them children of
// the group box or of the dialog.
CFileFilterDialog::CFileFilterDialog(QWidget* parent)
    : QDialog(parent),
      m_showAll(new QRadioButton(tr("Show all files"))),
      m_applyCriteria(new QRadioButton(tr("Apply file filtering criteria"))),
      m_jpg(new QCheckBox(tr("Show *.jpg"))),
      m_jpg2k(new QCheckBox(tr("Show *.jp2/jpf"))),
      m_tif(new QCheckBox(tr("Show *.tif"))),
      m_bmp(new QCheckBox(tr("Show *.bmp"))),
      m_png(new QCheckBox(tr("Show *.png"))),
      m_gif(new QCheckBox(tr("Show *.gif"))),
      m_pdf(new QCheckBox(tr("Show *.pdf"))),
      m_auto(new QCheckBox(tr("Apply file filtering criteria automatically")))
{
    setWindowTitle(tr("File Filter"));
    setModal(true);

    auto* group = new QGroupBox(tr("File Filter Options"));
    auto* grid = new QGridLayout(group);
    grid->addWidget(m_showAll, 0, 0, 1, 3);
    grid->addWidget(m_applyCriteria, 1, 0, 1, 3);
    grid->addWidget(m_pdf, 2, 0);
    grid->addWidget(m_bmp, 3, 0);
    grid->addWidget(m_png, 3, 1);
    grid->addWidget(m_gif, 3, 2);
    grid->addWidget(m_tif, 4, 0);
    grid->addWidget(m_jpg, 4, 1);
    grid->addWidget(m_jpg2k, 4, 2);
    // Indents the type boxes by 16 pixels so they sit under the "Apply file filtering criteria"
    // button they depend on.
    for (QCheckBox* box : {m_pdf, m_bmp, m_png, m_gif, m_tif, m_jpg, m_jpg2k})
        box->setContentsMargins(16, 0, 0, 0);

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(tr("&Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
    // As the default button, OK takes Enter.
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_auto);
    layout->addWidget(buttons);

    // toggled fires both when the button becomes checked and when it becomes unchecked, so ticking
    // either radio button updates the boxes.
    connect(m_showAll, &QRadioButton::toggled, this, [this] { updateTypeBoxes(); });
}

int CFileFilterDialog::DoModal()
{
    // Fills the controls first, so they show the current members, including any values set through
    // the setters or LoadSettings since the dialog was last shown.
    loadControls();
    return exec();
}

void CFileFilterDialog::loadControls()
{
    // Any nonzero filter type checks the criteria button; the two radio buttons share the group
    // box and so exclude each other.
    m_showAll->setChecked(m_nFilterType == 0);
    m_applyCriteria->setChecked(m_nFilterType != 0);
    m_jpg->setChecked(m_bShowJPGFile);
    m_jpg2k->setChecked(m_bShowJPG2KFile);
    m_tif->setChecked(m_bShowTIFFile);
    m_bmp->setChecked(m_bShowBMPFile);
    m_png->setChecked(m_bShowPNGFile);
    m_gif->setChecked(m_bShowGIFFile);
    m_pdf->setChecked(m_bShowPDFFile);
    m_auto->setChecked(m_bFiltFileAutomatically);
    // A disabled box still shows its tick and keeps it; accept reads it back all the same.
    m_auto->setEnabled(m_bAutoApplyEnabled);
    // Called directly because setChecked emits toggled only when the state changes, so reopening
    // with the same choice would otherwise leave the boxes' enabled state stale.
    updateTypeBoxes();
}

void CFileFilterDialog::updateTypeBoxes()
{
    // Greyed boxes keep their ticks; they are stored on OK all the same.
    const bool enabled = !m_showAll->isChecked();
    for (QCheckBox* box : {m_jpg, m_jpg2k, m_tif, m_bmp, m_png, m_gif, m_pdf})
        box->setEnabled(enabled);
}

void CFileFilterDialog::accept()
{
    // Stored as 0 or 1 only.
    m_nFilterType = m_showAll->isChecked() ? 0 : 1;
    m_bShowJPGFile = m_jpg->isChecked();
    m_bShowJPG2KFile = m_jpg2k->isChecked();
    m_bShowTIFFile = m_tif->isChecked();
    m_bShowBMPFile = m_bmp->isChecked();
    m_bShowPNGFile = m_png->isChecked();
    m_bShowGIFFile = m_gif->isChecked();
    m_bShowPDFFile = m_pdf->isChecked();
    m_bFiltFileAutomatically = m_auto->isChecked();
    // The base accept runs last, so the members are already set when exec returns Accepted.
    QDialog::accept();
}

FilterChoices CFileFilterDialog::choices() const
{
    FilterChoices c;
    // The per-type flags are copied even when all files are shown, so the ticks travel along and
    // are still there when the criteria are applied again.
    c.showAllFiles = IsShowAllFiles();
    c.showJPG = m_bShowJPGFile;
    c.showJPG2K = m_bShowJPG2KFile;
    c.showTIF = m_bShowTIFFile;
    c.showBMP = m_bShowBMPFile;
    c.showPNG = m_bShowPNGFile;
    c.showGIF = m_bShowGIFFile;
    c.showPDF = m_bShowPDFFile;
    return c;
}

void CFileFilterDialog::LoadSettings(const QString& section, const QString& prefix,
                                     platform::ProfileStore& store)
{
    // With an empty section or prefix nothing is read and no store is remembered; the members and
    // any store from an earlier load stay as they were.
    if (section.isEmpty() || prefix.isEmpty())
        return;
    m_strSection = section;
    m_strPrefix = prefix;
    m_store = &store;
    const auto read = [&](const char* format, int fallback) {
        return store.getProfileInt(section, valueName(prefix, format), fallback);
    };
    // Any nonzero stored value becomes filter type 1.
    m_nFilterType = read("%1_FileFiltType", 0) == 0 ? 0 : 1;
    m_bShowJPGFile = read("%1_ShowJPGFile", 0) != 0;
    m_bShowJPG2KFile = read("%1_ShowJPG2KFile", 0) != 0;
    m_bShowTIFFile = read("%1_ShowTIFFile", 0) != 0;
    m_bShowBMPFile = read("%1_ShowBMPFile", 0) != 0;
    m_bShowPNGFile = read("%1_ShowPNGFile", 0) != 0;
    m_bShowGIFFile = read("%1_ShowGIFFile", 0) != 0;
    m_bShowPDFFile = read("%1_ShowPDFFile", 0) != 0;
    // The auto option defaults to on when the value is missing; every type defaults to off.
    m_bFiltFileAutomatically = read("%1_FiltFileAutomatically", 1) != 0;
}

void CFileFilterDialog::SaveSettings() const
{
    // Does nothing until a LoadSettings call with a non-empty section has remembered the store.
    if (m_strSection.isEmpty() || !m_store)
        return;
    platform::ProfileStore& store = *m_store;
    const auto write = [&](const char* format, int value) {
        store.writeProfileInt(m_strSection, valueName(m_strPrefix, format), value);
    };
    // The bools go through the int parameter, so they are written as 0 or 1.
    write("%1_FileFiltType", m_nFilterType);
    write("%1_ShowJPGFile", m_bShowJPGFile);
    write("%1_ShowJPG2KFile", m_bShowJPG2KFile);
    write("%1_ShowTIFFile", m_bShowTIFFile);
    write("%1_ShowBMPFile", m_bShowBMPFile);
    write("%1_ShowPNGFile", m_bShowPNGFile);
    write("%1_ShowGIFFile", m_bShowGIFFile);
    write("%1_ShowPDFFile", m_bShowPDFFile);
    write("%1_FiltFileAutomatically", m_bFiltFileAutomatically);
}

}  // namespace tamvero::filelists
