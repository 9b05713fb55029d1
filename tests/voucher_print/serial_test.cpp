// The serial-port control on a socat pseudo-terminal pair.
#include "tests/voucher_print/pty_pair.h"

#include "platform/runtime/errorvb.h"
#include "platform/serial/code_page.h"
#include "platform/serial/mscomm.h"
#include "tests/support/test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using testserial::hex;
using testserial::PtyPair;
using testsupport::errorOf;

namespace {

// pty is declared before comm, so comm is destroyed first and the port closes while socat still
// runs.
class SerialPort : public ::testing::Test
{
protected:
    // A missing socat stops each fixture test here instead of failing later on the device.
    void SetUp() override { ASSERT_TRUE(pty.ready()) << "socat pair not made"; }

    void openPort()
    {
        comm.setDispositivo(pty.device());
        // The stall test's elapsed-time bounds rely on this output timeout.
        comm.setTimeOutSalida(1);
        comm.setPortOpen(true);
    }

    PtyPair pty;
    serial::MSComm comm;
};

using testserial::HeldLock;

} // namespace

// Checks the defaults before any setter runs. setCommPort(3) maps to /dev/ttyS2, so port numbers
// count from 1. An explicit device overrides the port number. Port numbers 0 and 256 and a
// malformed parity letter are each rejected with 380, and output on a closed port fails with its
// own code.
TEST(SerialControl, StoredSettingsAndPortNumbers)
{
    serial::MSComm comm;
    EXPECT_EQ(comm.Settings(), QStringLiteral("9600,n,8,1"));
    EXPECT_EQ(comm.InBufferSize(), 1024);
    EXPECT_EQ(comm.OutBufferSize(), 512);
    EXPECT_EQ(comm.Handshaking(), serial::Handshake::None);
    EXPECT_FALSE(comm.PortOpen());
    comm.setCommPort(3);
    EXPECT_EQ(comm.dispositivoEfectivo(), QStringLiteral("/dev/ttyS2"));
    comm.setDispositivo(QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(comm.dispositivoEfectivo(), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(errorOf([&] { comm.setCommPort(0); }), 380);
    EXPECT_EQ(errorOf([&] { comm.setCommPort(256); }), 380);
    EXPECT_EQ(errorOf([&] { comm.setSettings(QStringLiteral("9600,x,8,1")); }), 380);
    EXPECT_EQ(errorOf([&] { comm.Output(QByteArrayLiteral("x")); }), 8012);
}

TEST_F(SerialPort, BytesLeaveExactlyAsGivenOnALineLeftInCookedMode)
{
    openPort();
    // LF must not become CR LF, CR must stay, NUL and ESC pass through.
    const QByteArray bytes = hex("1B 21 20 0D 1B 61 01 41 0A 00 0D 0A 1D 56 00");
    comm.Output(bytes);
    comm.setPortOpen(false);
    // The whole received buffer is compared with the bytes sent, so any byte added or translated
    // by the line fails the test.
    EXPECT_EQ(pty.waitForTail(hex("1D 56 00")), bytes);
}

TEST_F(SerialPort, MissingOrBusyDeviceDoesNotOpen)
{
    comm.setDispositivo(pty.folder() + QStringLiteral("/no-existe"));
    EXPECT_EQ(errorOf([&] { comm.setPortOpen(true); }), 8002);
    EXPECT_FALSE(comm.PortOpen());

    // The flock is taken through a second descriptor, the way another program using the device
    // would hold it.
    HeldLock other(pty.device());
    ASSERT_TRUE(other.locked());
    comm.setDispositivo(pty.device());
    EXPECT_EQ(errorOf([&] { comm.setPortOpen(true); }), 8005);
    EXPECT_FALSE(comm.PortOpen());

    serial::MSComm notSerial;
    // The regular file exists and is not locked, so this failure is reported with its own code,
    // distinct from the two above.
    const QString plain = testsupport::writeFile(pty.folder() + QStringLiteral("/plano"), "x");
    notSerial.setDispositivo(plain);
    EXPECT_EQ(errorOf([&] { notSerial.setPortOpen(true); }), 8015);
}

TEST_F(SerialPort, PortLocksTheDeviceWhileOpen)
{
    openPort();
    // While the port is open, a second exclusive flock fails. Changing the port number is refused,
    // and the lock is free again once the port closes.
    EXPECT_FALSE(HeldLock(pty.device()).locked());
    EXPECT_EQ(errorOf([&] { comm.setCommPort(2); }), 8005);
    comm.setPortOpen(false);
    EXPECT_TRUE(HeldLock(pty.device()).locked());
}

TEST_F(SerialPort, StalledReaderFailsWithinTheBoundAndRetryGoesOnWithTheRest)
{
    openPort();
    pty.pause();
    QByteArray big(64 * 1024, 'x'); // more than the pair buffers (36,864 bytes)
    // A digit every 100 bytes makes lost, repeated or reordered chunks change the comparison at
    // the end.
    for (int i = 0; i < big.size(); i += 100)
        big[i] = char('0' + (i / 100) % 10);
    big.append(hex("1D 56 00"));
    QElapsedTimer t;
    t.start();
    ErrorVB caught(0);
    try {
        comm.Output(big);
    } catch (const ErrorVB &e) {
        caught = e;
    }
    EXPECT_EQ(caught.number, 57);
    EXPECT_EQ(caught.description, QStringLiteral("La comandera no responde"));
    // The time bounds show that Output gave up after its timeout rather than at once or never.
    EXPECT_GE(t.elapsed(), 900);
    EXPECT_LT(t.elapsed(), 5000);
    // Bytes the port did not take are still pending after the error.
    EXPECT_GT(comm.OutBufferCount(), 0);

    pty.resume();
    comm.Output(QByteArray()); // the retry: only what the port has not taken
    comm.setPortOpen(false);
    // Equality with all of big shows that the retry sent only the rest, with nothing lost or
    // resent.
    EXPECT_EQ(pty.waitForTail(hex("1D 56 00"), 5000), big);
}

TEST_F(SerialPort, DiscardedOutputNeverLeavesAndCloseDoesNotWait)
{
    openPort();
    pty.pause();
    EXPECT_EQ(errorOf([&] { comm.Output(QByteArray(64 * 1024, 'y')); }), 57);
    // Setting the count to zero drops the pending bytes, so closing has nothing to wait for.
    comm.setOutBufferCount(0);
    EXPECT_EQ(comm.OutBufferCount(), 0);
    QElapsedTimer t;
    t.start();
    comm.setPortOpen(false);
    EXPECT_LT(t.elapsed(), 2500);
    EXPECT_FALSE(comm.PortOpen());
    pty.resume();
    const QByteArray got = pty.settle(300);
    // Only what the pty had already buffered before the discard can arrive, so fewer bytes than
    // were written get through.
    EXPECT_LT(got.size(), 64 * 1024);
}

TEST(SerialCodePage, TextGoesOutInThePrintersCodePage)
{
    // The same text is encoded with no code-page name and then with CP850. Names are matched
    // without regard to case. An unknown name is rejected by codePageKnown and raises error 5 when
    // used to encode.
    const QString text = QString::fromUtf8("AÑO ñandú €");
    EXPECT_EQ(serial::encodeText(text, QString()), hex("41 D1 4F 20 F1 61 6E 64 FA 20 80"));
    EXPECT_EQ(
        serial::encodeText(text, QStringLiteral("CP850")), hex("41 A5 4F 20 A4 61 6E 64 A3 20 3F"));
    EXPECT_TRUE(serial::codePageKnown(QStringLiteral("cp850")));
    EXPECT_FALSE(serial::codePageKnown(QStringLiteral("NO-EXISTE-42")));
    EXPECT_EQ(errorOf([&] { serial::encodeText(text, QStringLiteral("NO-EXISTE-42")); }), 5);
}
