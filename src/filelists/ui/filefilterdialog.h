#pragma once
// "File Filter": which file types a list shows (all files, or the ticked
// types) and whether the criteria apply automatically. The dialog only
// holds and edits the choices; each list decides what to do with them.
#include <QDialog>
#include <QString>

#include "filelists/filefilter.h"
#include "platform/profilestore.h"

class QCheckBox;
class QRadioButton;

namespace tamvero::filelists {

class CFileFilterDialog : public QDialog {
    Q_OBJECT
public:
    explicit CFileFilterDialog(QWidget* parent = nullptr);

    // Shows the dialog modally: QDialog::Accepted after the controls were
    // read back into the choices, Rejected with the choices unchanged.
    int DoModal();

    bool IsShowAllFiles() const { return m_nFilterType == 0; }
    int GetFilterType() const { return m_nFilterType; }
    bool GetShowJPGFile() const { return m_bShowJPGFile; }
    bool GetShowJPG2KFile() const { return m_bShowJPG2KFile; }
    bool GetShowTIFFile() const { return m_bShowTIFFile; }
    bool GetShowBMPFile() const { return m_bShowBMPFile; }
    bool GetShowPNGFile() const { return m_bShowPNGFile; }
    bool GetShowGIFFile() const { return m_bShowGIFFile; }
    bool GetShowPDFFile() const { return m_bShowPDFFile; }
    bool GetFiltFileAutomatically() const { return m_bFiltFileAutomatically; }

    void SetFilterType(int type) { m_nFilterType = type == 0 ? 0 : 1; }
    void SetShowJPGFile(bool on) { m_bShowJPGFile = on; }
    void SetShowJPG2KFile(bool on) { m_bShowJPG2KFile = on; }
    void SetShowTIFFile(bool on) { m_bShowTIFFile = on; }
    void SetShowBMPFile(bool on) { m_bShowBMPFile = on; }
    void SetShowPNGFile(bool on) { m_bShowPNGFile = on; }
    void SetShowGIFFile(bool on) { m_bShowGIFFile = on; }
    void SetShowPDFFile(bool on) { m_bShowPDFFile = on; }
    void SetFiltFileAutomatically(bool on) { m_bFiltFileAutomatically = on; }

    // Whether "Apply file filtering criteria automatically" may be used.
    void EnableAutoApplyOption(bool enabled) { m_bAutoApplyEnabled = enabled; }
    bool isAutoApplyEnabled() const { return m_bAutoApplyEnabled; }

    // The choices as a list filter.
    FilterChoices choices() const;

    // Reads the nine values from the settings profile `store` (section,
    // value names "<prefix>_FileFiltType", ...); nothing with an empty
    // section. The store is kept for SaveSettings and must outlive the dialog.
    void LoadSettings(const QString& section, const QString& prefix,
                      platform::ProfileStore& store = platform::ProfileStore::application());
    // Writes them back to the store they were read from; nothing when never
    // loaded.
    void SaveSettings() const;

    // Fills the controls from the choices (done when the dialog opens).
    void loadControls();

    void accept() override;

private:
    void updateTypeBoxes();

    QString m_strSection;
    QString m_strPrefix;
    platform::ProfileStore* m_store = nullptr;
    bool m_bAutoApplyEnabled = true;
    int m_nFilterType = 0;
    bool m_bShowJPGFile = false;
    bool m_bShowJPG2KFile = false;
    bool m_bShowTIFFile = false;
    bool m_bShowBMPFile = false;
    bool m_bShowPNGFile = false;
    bool m_bShowGIFFile = false;
    bool m_bShowPDFFile = false;
    bool m_bFiltFileAutomatically = true;

    QRadioButton* m_showAll;
    QRadioButton* m_applyCriteria;
    QCheckBox* m_jpg;
    QCheckBox* m_jpg2k;
    QCheckBox* m_tif;
    QCheckBox* m_bmp;
    QCheckBox* m_png;
    QCheckBox* m_gif;
    QCheckBox* m_pdf;
    QCheckBox* m_auto;
};

}  // namespace tamvero::filelists
