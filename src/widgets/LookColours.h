#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace mirelto::widgets {

// The two looks of both programs: the clinic's own colours, and a high-contrast
// look for operators who read the screen with difficulty.
enum class Look { Normal, HighContrast };

// One text colour on one background, as the program draws it somewhere.
struct ColourPair {
    QString name; // where, in the operator's words
    QColor text;
    QColor back;
    bool large = false;      // 14 pt bold or 18 pt and more: 3:1 would do for WCAG
    bool onGradient = false; // drawn on the window's background picture
};

// The colour rules of both looks, free of widgets so tests measure them.
class LookColours {
public:
    // Every text/background pair the program owns, in the same order and with
    // the same names in both looks. A pair on the gradient is listed at the
    // gradient's row under the text, where it is darkest.
    static QList<ColourPair> pairs(Look look);

    // WCAG 2.x relative luminance and contrast ratio (1 to 21).
    static double luminance(const QColor &colour);
    static double contrast(const QColor &a, const QColor &b);

    // The high-contrast look's colour for a colour of the normal look, by its
    // use: text (WindowText, Text, ButtonText) or background (Window, Base,
    // Button). Colours the program never uses are kept as they are.
    static QColor highContrastText(const QColor &normal);
    static QColor highContrastBack(const QColor &normal);
    // Text readable on back: the given colour, or black or white where it is not.
    static QColor readableOn(const QColor &text, const QColor &back);

    // The flat background of the high-contrast look in place of the gradient.
    static QColor flatBackground();
    // The selection of lists and grids in the high-contrast look.
    static QColor selectionBack();
    static QColor selectionText();
};

} // namespace mirelto::widgets
