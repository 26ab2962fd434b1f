#pragma once
// Arithmetic and text helpers with the exact semantics the simulation's
// procedures were written against: Int rounds down, CInt/CLng round halves
// to even and fail outside their range, Split keeps empty pieces.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <stdexcept>

namespace orv {

// A run-time error with the classic numbers (6 overflow, 13 type mismatch,
// 9 subscript out of range, 5 invalid argument).
class VbError : public std::runtime_error {
public:
    enum Code { InvalidArgument = 5, Overflow = 6, SubscriptOutOfRange = 9, TypeMismatch = 13 };
    VbError(int code, const QString& what) : std::runtime_error(what.toStdString()), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

namespace vb {

// Largest whole number not greater than x (Int(-2.5) = -3).
double Int(double x);
// Nearest whole number, halves to even; VbError(Overflow) outside 16 bits.
std::int16_t CInt(double x);
// Same within 32 bits.
std::int32_t CLng(double x);
// Same within 8 bits unsigned.
std::uint8_t CByte(double x);
// Text to number as the procedures read typed values: leading/trailing
// blanks allowed, "." as decimal separator; VbError(TypeMismatch) otherwise.
double Val(const QString& s);
std::int16_t CIntText(const QString& s);
std::int32_t CLngText(const QString& s);
std::uint8_t CByteText(const QString& s);
bool IsNumeric(const QString& s);

// Split with a separator of any length. An empty text gives an empty list;
// otherwise every piece is kept, empty ones included.
QStringList Split(const QString& text, const QString& sep);

// Number with a dot as decimal separator whatever the locale, shortest form.
QString NumText(double x);

// Date formats in Italian, with the patterns' usual letters:
// "h.nn" (7.05), "dddd d mmmm yyyy" (lunedì 5 gennaio 2026), "dd/mm/yyyy",
// "hh:nn:ss", "hh.nn".
QString FormatDate(const QDateTime& t, const QString& pattern);

}  // namespace vb
}  // namespace orv
