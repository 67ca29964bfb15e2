#pragma once

#include <QDate>
#include <QString>

// Reading what a scanner types for a vaccine's package: the 20-digit drug
// traceability code, or a GS1 element string from a DataMatrix. A scanner is
// a keyboard, so the text arrives as typed: with or without the symbology
// prefix, with GS separators, with brackets around the application
// identifiers, or with a blank or hyphen inside the 20 digits.
namespace mirelto::doses {

struct TraceCode {
    enum class Kind { Drug, Gs1 };
    Kind kind = Kind::Drug;
    // As kept: the 20 digits, or the GS1 string in bracket form; where a
    // batch or serial holds a bracket, the element string with GS separators
    // (the bracket form would read two ways then). Either reads back as the
    // same code.
    QString text;
    // What earlier versions kept for a GS1 code: always the bracket form. It
    // differs from text only for a batch or serial holding a bracket.
    QString olderText;
    QString productCode; // drug code: its first 7 digits
    QString gtin;        // GS1: the 14 digits of (01)
    QDate expiry;        // GS1 (17), invalid when absent
    QString batch;       // GS1 (10)
    QString serial;      // GS1 (21)
};

struct TraceCodeReading {
    bool ok = false;
    TraceCode code;
    QString problem; // a Chinese sentence naming the code and the reason
};

// What an input method in full-width mode types (letters, digits and signs
// from U+FF01 to U+FF5E, the ideographic blank) as the ASCII a scanner sends:
// how every box that takes a code reads what was typed.
QString halfWidthForms(const QString &text);

// `today` places a two-digit expiry year in its century (GS1's rule: up to
// 50 years ahead, else in the past).
TraceCodeReading readTraceCode(const QString &scanned, QDate today);

// A kept code as a person reads it, on screen and in an exported file: the
// element string kept for a batch or serial holding a bracket (whose GS
// separators no screen or spreadsheet shows) in the bracket form; any other
// code as kept. Only for showing: it may read two ways, the kept text never.
QString readableCode(const QString &kept);

// The GS1 mod-10 check over a GTIN of 8, 12, 13 or 14 digits.
bool gtinCheckDigitOk(const QString &digits);

} // namespace mirelto::doses
