#pragma once

#include <QObject>
#include <QString>

class QCheckBox;
class QWidget;

namespace mirelto::settings {

// 高对比度 on the settings panel: the look of both programs for this account,
// kept at once and put on every open window.
class LookChoiceBox : public QObject {
    Q_OBJECT
public:
    // lookFile: where the choice is kept (the user's configuration by default).
    explicit LookChoiceBox(QWidget *panel, QString lookFile = QString(), QObject *parent = nullptr);

    QCheckBox *ChkLook() const { return m_ChkLook; }

    void chkLookClick(bool checked);

private:
    QWidget *m_panel;
    QString m_file;
    QCheckBox *m_ChkLook = nullptr;
};

} // namespace mirelto::settings
