// The plain text of RTF cells: the task texts the voucher print rows keep, RTF as editors write
// it, and broken or oversized RTF, which gives what can be read and never fails.
#include "outside/motorrep/texto_rtf.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace MotorRep;
using testsupport::S;

namespace {

TEST(TextoRtf, GivesTheTextAndLineBreaksOfRtf)
{
    // Each case gives the RTF source and the exact text it must read as. The label says which rule
    // is being checked.
    const struct
    {
        const char *caso;
        QString rtf;
        QString texto;
    } casos[] = {
        { "as the print preparation writes a task (no closing brace)",
            S("{\\rtf1\\ansi\\deff0 Cambio de válvula\r\n Válvula de bronce 1/2\" nueva"),
            S("Cambio de válvula Válvula de bronce 1/2\" nueva") },
        { "an editor's RTF as the additional text",
            S("{\\rtf1\\ansi\\deff0 Revisión\r\n {\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang11274"
              "{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}"
              "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1\\pard\\f0\\fs20 Primer "
              "p\\'e1rrafo\\par\r\nSegundo: 20 \\u8364? netos\\par\r\n}"),
            S("Revisión Primer párrafo\nSegundo: 20 € netos") },
        { "escaped braces and backslash", S("{\\rtf1 a\\{b\\}c\\\\d}"), S("a{b}c\\d") },
        { "line, tab, non-breaking signs", S("{\\rtf1 uno\\line dos\\tab tres\\~y\\_z\\-w}"),
            S("uno\ndos tres\u00a0y-zw") },
        { "escaped line end", S("{\\rtf1 uno\\\r\ndos}"), S("uno\ndos") },
        { "Windows-1252 characters", S("{\\rtf1 \\'93a\\'f1o\\'94 \\'80 \\'bf}"),
            S("\u201ca\u00f1o\u201d \u20ac \u00bf") },
        { "a \\u fallback of two characters", S("{\\rtf1\\uc2 a\\u8364 EUb}"), S("a€b") },
        { "a \\u fallback written as \\'hh", S("{\\rtf1 a\\u8212\\'97b}"), S("a—b") },
        { "a surrogate pair", S("{\\rtf1 \\u-10179?\\u-8704?}"), S("\U0001F600") },
        { "a lone surrogate", S("{\\rtf1 \\u-10179?x}"), S("\ufffdx") },
        { "destinations left out",
            S("{\\rtf1{\\info{\\title T}{\\author A}}{\\stylesheet{\\s0 Normal;}}"
              "{\\*\\desconocido x}{\\header cabecera}visible}"),
            S("visible") },
        { "binary data", S("{\\rtf1 a\\bin3 {}}b}"), S("ab") },
        { "control characters", S("{\\rtf1 a\\'07b\\'00c}"), S("a b c") },
        { "empty paragraphs at the ends, blanks around lines",
            S("{\\rtf1\\par\\par   uno  \\par\\par dos \\par\\par}"), S("uno\n\ndos") },
        { "unbalanced braces", S("}}{\\rtf1 {{{x}}}}}}} y"), S("x y") },
        { "cut \\'", S("{\\rtf1 abc\\'e"), S("abc") },
        { "cut backslash", S("{\\rtf1 abc\\"), S("abc") },
        { "\\u without number", S("{\\rtf1 abc\\u"), S("abc") },
        { "a control word longer than RTF allows", S("{\\rtf1 \\%1 x}").arg(QString(1000, u'a')),
            S("x") },
        // Ten digits are read (9999999999 is U+E3FF); its fallback is the "y".
        { "a huge parameter", S("{\\rtf1 \\fs99999999999999999999 x\\u99999999999 yz}"),
            S("x\ue3ffz") },
        { "a huge \\bin", S("{\\rtf1 a\\bin99999999999 b}"), S("a") },
        { "plain text", S("sin formato"), S("sin formato") },
    };
    // The strings are compared as UTF-32, so the surrogate-pair case is checked as the one code
    // point it stands for.
    for (const auto &c : casos)
        EXPECT_EQ(textoRtf(c.rtf).toStdU32String(), c.texto.toStdU32String()) << c.caso;
}

TEST(TextoRtf, HugeOrDeepRtfIsReadUpToItsBounds)
{
    const QString prefijo = S("{\\rtf1\\ansi\\deff0 ");
    // comienzo is how the result must start. An empty comienzo means the result must be empty.
    const struct
    {
        const char *caso;
        QString rtf;
        QString comienzo;
    } casos[] = {
        { "a megabyte of text", prefijo + QString(1 << 20, u'a'), S("aaaa") },
        { "sixty thousand groups", prefijo + QString(60000, u'{') + S("x"), S("x") },
        { "text past the characters read", prefijo + QString(100000, u'{') + S("x"), QString() },
        { "a hundred thousand paragraphs", prefijo + S("x") + S("\\par y").repeated(100000),
            S("x\ny\ny") },
        { "a hundred thousand \\u", prefijo + S("\\u8364?").repeated(100000), S("€€€") },
    };
    // No input may give more than kRtfTextoMaximo characters, however large the RTF. The text read
    // before that bound is kept.
    for (const auto &c : casos) {
        const QString t = textoRtf(c.rtf);
        EXPECT_LE(t.size(), kRtfTextoMaximo) << c.caso;
        EXPECT_EQ(t.left(c.comienzo.size()), c.comienzo) << c.caso;
        // Text read within the bounds must never come back empty, and the case whose text lies
        // past them must give nothing.
        EXPECT_EQ(t.isEmpty(), c.comienzo.isEmpty()) << c.caso;
    }
}

// A cell counts as RTF only if "{\rtf" in lower case begins it, after optional leading spaces.
// Text before it, upper case, a shorter prefix and an empty cell are all plain text.
TEST(TextoRtf, ACellIsRtfWhenItStartsAsRtf)
{
    for (const auto &[texto, rtf] : { std::pair { "{\\rtf1\\ansi x", true },
             std::pair { "   {\\rtf1 x", true }, std::pair { "{\\rtf", true },
             std::pair { "{\\rt", false }, std::pair { "x {\\rtf1", false },
             std::pair { "{\\RTF1 x", false }, std::pair { "", false } }) {
        EXPECT_EQ(esRtf(QString::fromUtf8(texto)), rtf) << texto;
        // The byte-view overload must agree with the QString one on every case.
        EXPECT_EQ(esRtf(QByteArrayView(texto)), rtf) << texto;
    }
}

} // namespace
