// What reading pictures costs in work, counted in a unit that follows what each decoder does
// (about a nanosecond of one core), and the meter of one action that reads a document's
// pictures: a base that genuine documents stay within, and what the user's own bytes pay for.
#pragma once

#include "platform/image/image_structure.h"

#include <algorithm>

namespace image {

// What every action may spend whatever its document holds.
constexpr qint64 kWorkBase = qint64(1) << 32;
// What each byte of a document pays for: a picture's own bytes up to its end, or a saved
// report's bytes as its file stores them. Genuine pictures carry far more bytes for their work
// than a few bytes that claim a large frame.
constexpr qint64 kWorkPerByte = 4096;

// The work the walk of `w` went through: the pixel data it inflated, counted or decoded.
qint64 walkWork(const Walk &w);
// The work a read of `w` at `read` pixels costs (its decoder, the door's conversions and
// scaling); whole when `read` is empty.
qint64 readWork(const Walk &w, QSize read = {});
// The most pixels a picture of `format` may claim for its walk to stay within `work`: what the
// walk is held to from the header, before it inflates or counts the pixel data.
qint64 mostPixels(Format format, qint64 work);

// The work one action spends on pictures, against what it may spend.
class Meter
{
public:
    explicit Meter(qint64 paidBytes = 0) { pay(paidBytes); }

    // `bytes` of the document pay for more work.
    void pay(qint64 bytes);
    // The bytes that paid so far.
    qint64 paid() const { return m_paid; }
    qint64 allowance() const { return m_allowance; }
    qint64 spent() const { return m_spent; }
    qint64 left() const { return std::max<qint64>(0, m_allowance - m_spent); }
    // Charges `work` when it is within what is left; false, charging nothing, when not.
    bool charge(qint64 work);
    // Charges work already done, within what was left when it started.
    void spend(qint64 work) { m_spent += std::max<qint64>(0, work); }
    // Charges the walk `w` went through (walked within mostPixels()): of a picture refused off
    // its header, none of its pixel data.
    void spendWalk(const Walk &w);
    // The most pixels a picture whose bytes start with `start` may claim to be walked.
    qint64 mostPixels(QByteArrayView start) const;

private:
    qint64 m_allowance = kWorkBase;
    qint64 m_spent = 0;
    qint64 m_paid = 0;
};

} // namespace image
