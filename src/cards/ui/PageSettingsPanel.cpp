#include "PageSettingsPanel.h"

#include "cards/PaperSizes.h"
#include "store/TableBinding.h"
#include "text/DateForms.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace mirelto::cards {

namespace {

const QColor EntryGreen(192, 247, 175);

void setBackground(QWidget *widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, EntryGreen);
    palette.setColor(QPalette::Button, EntryGreen);
    widget->setPalette(palette);
}

// Fields of printdo, in order.
enum Field { Paper, Orientation, Top, Bottom, Left, Right };

} // namespace

PageSettingsPanel::PageSettingsPanel(store::TableBinding &dataPaper, QWidget *panel)
    : QObject(panel), m_DataPaper(dataPaper) {
    const QStringList captions = {
        QStringLiteral("数据库打印调整："), QStringLiteral("纸张大小："),
        QStringLiteral("纸张方向："),       QStringLiteral("上边距(mm)："),
        QStringLiteral("下边距(mm)："),     QStringLiteral("左边距(mm)："),
        QStringLiteral("右边距(mm)：")};
    for (int i = 0; i < 7; ++i) {
        auto *label = new QLabel(captions.at(i), panel);
        label->setObjectName(QStringLiteral("LabSjkP(%1)").arg(i + 1));
        label->move(16, i == 0 ? 224 : 248 + 32 * (i - 1));
        if (i == 0) {
            label->setFont(widgets::songti(9, true));
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, QColor(255, 128, 0));
            label->setPalette(palette);
        }
        label->adjustSize();
        m_labels.at(static_cast<size_t>(i)) = label;
    }

    m_Combpsize = new QComboBox(panel);
    m_Combpsize->setObjectName(QStringLiteral("Combpsize"));
    m_labels[1]->setBuddy(m_Combpsize);
    m_Combpsize->setGeometry(88, 240, 217, 20);
    m_Combpsize->addItems(paper::entries());
    m_Combpfanx = new QComboBox(panel);
    m_Combpfanx->setObjectName(QStringLiteral("Combpfanx"));
    m_labels[2]->setBuddy(m_Combpfanx);
    m_Combpfanx->setGeometry(88, 272, 81, 20);
    m_Combpfanx->addItems(paper::orientations());
    for (QComboBox *list : {m_Combpsize, m_Combpfanx}) {
        setBackground(list);
        list->setMaxVisibleItems(12);
    }

    const QStringList names = {QStringLiteral("TxtTop"), QStringLiteral("TxtDown"),
                               QStringLiteral("TxtLeft"), QStringLiteral("TxtRight")};
    for (int i = 0; i < 4; ++i) {
        auto *box = new QLineEdit(panel);
        box->setObjectName(names.at(i));
        m_labels.at(static_cast<size_t>(i + 3))->setBuddy(box);
        box->setGeometry(88, 304 + 32 * i, 65, 18);
        box->setMaxLength(10); // the field's size
        setBackground(box);
        m_margins.at(static_cast<size_t>(i)) = box;
    }

    load();
    connect(m_Combpsize, &QComboBox::currentTextChanged, this,
            [this](const QString &text) { write(Paper, text); });
    connect(m_Combpfanx, &QComboBox::currentTextChanged, this,
            [this](const QString &text) { write(Orientation, text); });
    for (int i = 0; i < 4; ++i) {
        connect(m_margins.at(static_cast<size_t>(i)), &QLineEdit::textChanged, this,
                [this, i](const QString &text) { write(Top + i, text); });
    }
}

void PageSettingsPanel::load() {
    m_loading = true;
    m_DataPaper.moveFirst();
    const bool stored = !m_DataPaper.eof();
    auto choose = [](QComboBox *list, const QString &text, int fallback) {
        int index = list->findText(text);
        if (index < 0) {
            // An entry stored in another spelling still finds its code.
            const int code = paper::codeOf(text);
            for (int i = 0; i < list->count() && index < 0; ++i) {
                if (code > 0 && paper::codeOf(list->itemText(i)) == code)
                    index = i;
            }
        }
        list->setCurrentIndex(index >= 0 ? index : fallback);
    };
    choose(m_Combpsize, stored ? m_DataPaper.text(Paper) : QString(), 8);
    choose(m_Combpfanx, stored ? m_DataPaper.text(Orientation) : QString(), 0);
    for (int i = 0; i < 4; ++i)
        m_margins.at(static_cast<size_t>(i))
            ->setText(stored ? m_DataPaper.text(Top + i) : QString());
    m_loading = false;
}

void PageSettingsPanel::write(int field, const QString &text) {
    if (m_loading)
        return;
    m_DataPaper.moveFirst();
    if (m_DataPaper.eof())
        m_DataPaper.addNew();
    // Written at once, so the setting survives however the program ends.
    if (!m_DataPaper.setValue(field, text) || !m_DataPaper.update()) {
        const QString error = m_DataPaper.errorText();
        m_DataPaper.cancelUpdate();
        widgets::MessageBox::inform(nullptr, QStringLiteral("打印设置没有保存：%1").arg(error),
                                    widgets::MessageBox::Icon::Warning);
    }
}

PageSettings PageSettingsPanel::settings() const {
    PageSettings settings;
    settings.paperCode = paper::codeOf(m_Combpsize->currentText());
    settings.orientation = paper::codeOf(m_Combpfanx->currentText());
    const auto margin = [this](int i) {
        return text::forms::leadingNumber(m_margins.at(static_cast<size_t>(i))->text());
    };
    settings.top = margin(0);
    settings.bottom = margin(1);
    settings.left = margin(2);
    settings.right = margin(3);
    return settings;
}

} // namespace mirelto::cards
