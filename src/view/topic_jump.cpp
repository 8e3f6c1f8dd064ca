/*
 * Reads the jump box text as a topic number and makes the messages and the row anchor that go with
 * a jump. parseTopicNumber takes off spaces, then a hexadecimal prefix, then a sign, so "-0x2"
 * fails at its x; digit_value supplies the digits for both bases.
 */
#include "view/topic_jump.h"

#include "report/page_fragments.h"

#include <limits>

namespace {

int digit_value(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

std::optional<qint32> parseTopicNumber(const QString &text)
{
    QStringView rest(text);
    while (rest.startsWith(u' '))
        rest = rest.mid(1);

    int base = 10;
    for (QStringView prefix : {u"0x", u"0X", u"$", u"x", u"X"}) {
        if (rest.startsWith(prefix)) {
            rest = rest.mid(prefix.size());
            base = 16;
            break;
        }
    }
    bool negative = false;
    if (base == 10 && (rest.startsWith(u'+') || rest.startsWith(u'-'))) {
        negative = rest.front() == u'-';
        rest = rest.mid(1);
    }
    // Eight hexadecimal digits fill 32 bits, so the loop needs no range check for base 16.
    if (rest.isEmpty() || (base == 16 && rest.size() > 8))
        return std::nullopt;

    // Decimal magnitudes up to 2^31 fit the negative end of the range.
    constexpr quint64 decimal_limit = quint64(std::numeric_limits<qint32>::max()) + 1;
    quint64 value = 0;
    for (const QChar c : rest) {
        const int digit = digit_value(c);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        value = value * quint64(base) + quint64(digit);
        // Checked after each digit, long before ten times the value could overflow 64 bits.
        if (base == 10 && value > decimal_limit)
            return std::nullopt;
    }
    // The bit pattern is kept: $FFFFFFFF gives -1.
    if (base == 16)
        return qint32(quint32(value));
    // Negated in 64 bits, because 2147483648 has no positive qint32 form.
    if (negative)
        return qint32(-qint64(value));
    if (value == decimal_limit)
        return std::nullopt;
    return qint32(value);
}

QString topicMissingMessage(const QString &boxText)
{
    return QStringLiteral("Topic ") + boxText + QStringLiteral(" does not exist.");
}

QString notANumberMessage(const QString &boxText)
{
    return topicMissingMessage(boxText) + QStringLiteral("\r\rEnter a whole number.");
}

QString rowAnchor(qint64 rowNumber)
{
    return QString::fromStdString(tavrel::row_anchor_name(std::uint64_t(rowNumber)));
}
