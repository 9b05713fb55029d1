// A dynamically typed value: Empty and Null are distinct from "" and 0.
#pragma once

#include "platform/runtime/currency.h"
#include "platform/runtime/oledate.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <variant>

namespace rt {

// Type codes as the runtime numbers them.
enum class VarType : int {
    Empty = 0,
    Null = 1,
    Integer = 2, // 16-bit
    Long = 3, // 32-bit
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    String = 8,
    Boolean = 11,
    Decimal = 14, // exact decimal kept as its canonical text ("-12.3400")
    Byte = 17,
    LongLong = 20,
    Bytes = 8209, // byte array
};

class Variant
{
public:
    struct NullTag
    {
    };
    struct DecimalTag
    {
    };

    Variant() = default; // Empty
    Variant(NullTag)
        : m_v(NullTag {})
    {
    }
    Variant(bool b)
        : m_v(b)
    {
    }
    Variant(std::int16_t i)
        : m_type(VarType::Integer)
        , m_v(std::int64_t(i))
    {
    }
    Variant(int i)
        : m_type(VarType::Long)
        , m_v(std::int64_t(i))
    {
    }
    Variant(long i)
        : m_type(VarType::LongLong)
        , m_v(std::int64_t(i))
    {
    }
    Variant(long long i)
        : m_type(VarType::LongLong)
        , m_v(std::int64_t(i))
    {
    }
    Variant(std::uint8_t b)
        : m_type(VarType::Byte)
        , m_v(std::int64_t(b))
    {
    }
    Variant(float f)
        : m_type(VarType::Single)
        , m_v(double(f))
    {
    }
    Variant(double d)
        : m_type(VarType::Double)
        , m_v(d)
    {
    }
    Variant(Currency c)
        : m_v(c)
    {
    }
    Variant(OleDate d)
        : m_v(d)
    {
    }
    Variant(const QString &s)
        : m_v(s)
    {
    }
    Variant(const char *s)
        : m_v(QString::fromUtf8(s))
    {
    }
    Variant(const QByteArray &b)
        : m_v(b)
    {
    }
    // An exact decimal given by its text ("." decimal sign).
    Variant(DecimalTag, const QString &canonical)
        : m_type(VarType::Decimal)
        , m_v(canonical)
    {
    }

    static Variant null() { return Variant(NullTag {}); }
    static Variant decimal(const QString &text);

    VarType type() const;
    bool isEmpty() const { return std::holds_alternative<std::monostate>(m_v); }
    bool isNull() const { return std::holds_alternative<NullTag>(m_v); }
    bool isString() const { return type() == VarType::String; }
    bool isNumber() const; // Integer .. Currency, Decimal, Byte, LongLong, Boolean
    bool isDate() const { return std::holds_alternative<OleDate>(m_v); }

    // Conversions with the runtime's rules; they throw ErrorVB 94 on Null and 13 when the
    // value does not convert, 6 on overflow.
    QString toString() const; // Empty -> ""
    double toDouble() const;
    Currency toCurrency() const;
    std::int32_t toLong() const; // halves to even
    std::int16_t toInteger() const;
    std::int64_t toLongLong() const;
    bool toBool() const;
    OleDate toDate() const;
    QByteArray toBytes() const;

    // Null-safe text: Null and Empty give "" (the value concatenated with "").
    QString text() const { return isNull() ? QString() : toString(); }

    // Qt interchange (QVariant null <-> Null, invalid <-> Empty).
    QVariant toQVariant() const;
    static Variant fromQVariant(const QVariant &v);

    // Same type and same value (Empty == Empty, Null == Null).
    bool identical(const Variant &o) const;

private:
    // m_type refines the stored alternative for the integral and double kinds.
    VarType m_type = VarType::Empty;
    std::variant<std::monostate, NullTag, bool, std::int64_t, double, Currency, OleDate, QString,
        QByteArray>
        m_v;
};

inline bool operator==(const Variant::NullTag &, const Variant::NullTag &)
{
    return true;
}

} // namespace rt
