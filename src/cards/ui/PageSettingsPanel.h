#pragma once

#include "cards/TablePrintLayout.h"

#include <QObject>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace mirelto::store {
class TableBinding;
}

namespace mirelto::cards {

// The page settings of the card table's printing on the settings panel:
// paper, orientation and the four margins, bound to the one record of
// printdo and written back as soon as they change.
class PageSettingsPanel : public QObject {
    Q_OBJECT
public:
    // dataPaper stands on printdo; the controls are placed on panel.
    PageSettingsPanel(store::TableBinding &dataPaper, QWidget *panel);

    // What a print job reads: only the controls' texts.
    PageSettings settings() const;

    QLabel *LabSjkP(int index) const { return m_labels.at(static_cast<size_t>(index - 1)); }
    QComboBox *Combpsize() const { return m_Combpsize; }
    QComboBox *Combpfanx() const { return m_Combpfanx; }
    QLineEdit *TxtTop() const { return m_margins[0]; }
    QLineEdit *TxtDown() const { return m_margins[1]; }
    QLineEdit *TxtLeft() const { return m_margins[2]; }
    QLineEdit *TxtRight() const { return m_margins[3]; }

private:
    void load();
    void write(int field, const QString &text);

    store::TableBinding &m_DataPaper;
    std::array<QLabel *, 7> m_labels{};
    QComboBox *m_Combpsize = nullptr;
    QComboBox *m_Combpfanx = nullptr;
    std::array<QLineEdit *, 4> m_margins{};
    bool m_loading = false;
};

} // namespace mirelto::cards
