#pragma once

#include <QFrame>
#include <QString>

#include <array>

class QLabel;
class QScrollBar;

namespace mirelto::store {
class Database;
}

namespace mirelto::shell {

class LunarLookup;

// The solar/lunar converter of the main panel: the small scroll bar VScroll1
// beside the date picker opens the pop-up PicCtoE, which shows today's lunar
// date and the table's range and converts a typed date either way. The pop-up
// hides when the focus moves to another control of the window; a modal input
// box does not count, as it lives in a window of its own.
class LunarConverter : public QFrame {
    Q_OBJECT
public:
    // Places VScroll1 and the (hidden) pop-up on the panel.
    LunarConverter(store::Database &start, QWidget *panel);
    ~LunarConverter() override;

    QScrollBar *VScroll1() const { return m_VScroll1; }
    QLabel *Labhead() const { return m_Labhead; }
    QLabel *LabCtoE() const { return m_LabCtoE; }
    QLabel *LabEtoC() const { return m_LabEtoC; }
    QFrame *Shar(int index) const { return m_Shar.at(static_cast<size_t>(index - 1)); }
    QLabel *LabCh() const { return m_LabCh; }
    // What is printed on the pop-up now (lines end in CR LF).
    QString printedText() const { return m_printed; }

    // Handlers, named after control and event.
    void vScroll1GotFocus();
    void labEtoCClick();
    void labCtoEClick();
    void OutDate(QDate solar, const QString &lunar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *makeLink(const QString &caption, int x);
    void print(const QString &text);
    void setLinkLook(QLabel *link, bool hover);
    void hideUnlessFocusInside();
    // Closes the pop-up and gives the focus to the control before or after
    // the scroll bar, or (neither) to the scroll bar without opening again.
    enum class Leave { Back, Forward, ToScrollBar };
    void leaveByKeyboard(Leave where);

    std::unique_ptr<LunarLookup> m_lookup;
    QScrollBar *m_VScroll1 = nullptr;
    QLabel *m_Labhead = nullptr;
    QLabel *m_LabCtoE = nullptr;
    QLabel *m_LabEtoC = nullptr;
    std::array<QFrame *, 2> m_Shar{};
    QLabel *m_LabCh = nullptr;
    QString m_printed;
    bool m_leaving = false;
};

} // namespace mirelto::shell
