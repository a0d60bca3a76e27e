// The request texts byte for byte, and the reading and judging of replies.

#include "core/gbk.h"
#include "invoicing/tax_messages.h"
#include "tax_samples.h"

#include <QTest>

using namespace invoicing;

namespace {

// Tests the invoicing message layer in two halves: each request builder's text is compared line by
// line with hand-built expected XML and encoded to GBK, and handmade replies are passed to the
// readers and judges. The anonymous-namespace helpers build the expected texts: group gives one
// item's lines, issueLines gives the whole positive issue request, frame wraps any body in the
// declaration plus business and body tags, and reply joins a 10004 frame to stand as a server
// reply. Every data-driven check pairs a _data slot, which fills rows, with a slot of the same
// name that fetches each row. kCrLf is the separator that requests are expected to be joined with
// and are split on.
const QString kCrLf = QStringLiteral("\r\n");

// The password holds <, > and &, so every request that carries it must escape all three. keyId and
// requestSerial come back unchanged in kpzdbs and fpqqlsh of the expected texts.
InvoicingContext sampleContext() {
    return taxsamples::context({.host = QStringLiteral("tax.example.cn"),
                                .port = QStringLiteral("8001"),
                                .keyId = QStringLiteral("661234567890"),
                                .keyPassword = QStringLiteral("k<p>&1"),
                                .requestSerial = QStringLiteral("0101202400000037")});
}

// Two lines, the second with a model text that needs escaping, and a remark.
InvoiceForm sampleForm() {
    // Field order matches v[0]..v[8] in group: name, model, unit, quantity, price, amount, rate,
    // tax, code. The amount is 2 × 25.00 = 50.00 and the tax is 50.00 × 0.06 = 3.00. The model
    // "A<B>" must come out as A&lt;B&gt; in the second expected group.
    InvoiceForm::ItemRow damage = {QStringLiteral("损坏赔偿"), QStringLiteral("A<B>"),  QStringLiteral("项"),
                                   QStringLiteral("2"),        QStringLiteral("25.00"), QStringLiteral("50.00"),
                                   QStringLiteral("0.06"),     QStringLiteral("3.00"),  QStringLiteral("3040503")};
    // The penalty line is expected as group 1 (100.00 with 6.00 tax) and the damage line as group
    // 2. That ordering yields the totals 150.00, 9.00 and 159.00 that issueLines and the void
    // request expect.
    return taxsamples::form(
        {.remark = QStringLiteral("押金违约金 A0001"), .lines = {taxsamples::penaltyLine(), damage}});
}

// v must hold at least nine entries, because indices 0 to 8 are read without a check. The fixed
// elements (fphxz, hsbz, yhzcbs and the empty ones) are expected in the same form in every group.
// The spaces around "=" in the xh attribute have to match the builder's output exactly.
QStringList group(const QString &xh, const QStringList &v) {
    return {QStringLiteral("    <group xh = \"%1\">").arg(xh), QStringLiteral("      <fphxz>0</fphxz>"),
            QStringLiteral("      <spmc>%1</spmc>").arg(v[0]), QStringLiteral("      <spsm></spsm>"),
            QStringLiteral("      <ggxh>%1</ggxh>").arg(v[1]), QStringLiteral("      <dw>%1</dw>").arg(v[2]),
            QStringLiteral("      <spsl>%1</spsl>").arg(v[3]), QStringLiteral("      <dj>%1</dj>").arg(v[4]),
            QStringLiteral("      <je>%1</je>").arg(v[5]),     QStringLiteral("      <sl>%1</sl>").arg(v[6]),
            QStringLiteral("      <se>%1</se>").arg(v[7]),     QStringLiteral("      <hsbz>0</hsbz>"),
            QStringLiteral("      <spbm>%1</spbm>").arg(v[8]), QStringLiteral("      <zxbm></zxbm>"),
            QStringLiteral("      <yhzcbs>0</yhzcbs>"),        QStringLiteral("      <lslbs></lslbs>"),
            QStringLiteral("      <zzstsgl></zzstsgl>"),       QStringLiteral("    </group>")};
}

// The expected positive issue request for sampleContext, sampleForm and type 004. The count "2"
// matches the two groups. hjje 150.00 = 100.00 + 50.00, hjse 9.00 = 6.00 + 3.00, and jshj 159.00 =
// 150.00 + 9.00. The buyer name's ampersand is expected as &amp;.
QStringList issueLines() {
    QStringList l = {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"gbk\"?>"),
        QStringLiteral("<business id=\"10008\" comment=\"发票开具\">"),
        QStringLiteral("<body yylxdm=\"1\">"),
        QStringLiteral("  <kpzdbs>661234567890</kpzdbs>"),
        QStringLiteral("  <fplxdm>004</fplxdm>"),
        QStringLiteral("  <fpqqlsh>0101202400000037</fpqqlsh>"),
        QStringLiteral("  <kplx>0</kplx>"),
        QStringLiteral("  <tspz>00</tspz>"),
        QStringLiteral("  <xhdwsbh>91110000MA01</xhdwsbh>"),
        QStringLiteral("  <xhdwmc>示例物业服务有限公司</xhdwmc>"),
        QStringLiteral("  <xhdwdzdh>北京市朝阳区 010-12345678</xhdwdzdh>"),
        QStringLiteral("  <xhdwyhzh>工商银行 0200001234</xhdwyhzh>"),
        QStringLiteral("  <ghdwsbh>91110105X</ghdwsbh>"),
        QStringLiteral("  <ghdwmc>甲&amp;乙公司</ghdwmc>"),
        QStringLiteral("  <ghdwdzdh></ghdwdzdh>"),
        QStringLiteral("  <ghdwyhzh>建设银行 1100</ghdwyhzh>"),
        QStringLiteral("  <qdbz>0</qdbz>"),
        QStringLiteral("  <zsfs>0</zsfs>"),
        QStringLiteral("  <fyxm count = \"2\">"),
    };
    // The penalty line has an empty model, so ggxh must appear as an empty element rather than
    // being left out.
    l << group(QStringLiteral("1"), {QStringLiteral("违约金"), "", QStringLiteral("次"), "1", "100.00", "100.00",
                                     "0.06", "6.00", "3040502"});
    // The model is given here already escaped, because the builder is expected to escape the
    // form's raw "A<B>".
    l << group(QStringLiteral("2"), {QStringLiteral("损坏赔偿"), "A&lt;B&gt;", QStringLiteral("项"), "2", "25.00",
                                     "50.00", "0.06", "3.00", "3040503"});
    // For a positive issue, kplx is 0 and yfpdm and yfphm are empty. The negative rows in
    // requests_data swap exactly these three lines.
    l << QStringLiteral("  </fyxm>") << QStringLiteral("  <hjje>150.00</hjje>") << QStringLiteral("  <hjse>9.00</hjse>")
      << QStringLiteral("  <jshj>159.00</jshj>") << QStringLiteral("  <kce></kce>")
      << QStringLiteral("  <bz>押金违约金 A0001</bz>") << QStringLiteral("  <skr>张三</skr>")
      << QStringLiteral("  <fhr></fhr>") << QStringLiteral("  <kpr>李四</kpr>") << QStringLiteral("  <tzdbh></tzdbh>")
      << QStringLiteral("  <yfpdm></yfpdm>") << QStringLiteral("  <yfphm></yfphm>") << QStringLiteral("</body>")
      << QStringLiteral("</business>");
    return l;
}

// The two-argument arg fills %1 and %2 in a single pass, so a percent sign in id cannot be read as
// a placeholder for comment. Body lines are inserted unchanged between the opening and closing
// body tags.
QStringList frame(const QString &id, const QString &comment, const QStringList &body) {
    return QStringList{QStringLiteral("<?xml version=\"1.0\" encoding=\"gbk\"?>"),
                       QStringLiteral("<business id=\"%1\" comment=\"%2\">").arg(id, comment),
                       QStringLiteral("<body yylxdm=\"1\">")} +
           body + QStringList{QStringLiteral("</body>"), QStringLiteral("</business>")};
}

// One 10004 frame serves every reply row, including the key-number, verdict and void rows. Those
// readers are therefore expected to look only at the named inner elements, not at the business id.
QString reply(const QStringList &body) {
    return frame(QStringLiteral("10004"), QStringLiteral("查询当前未开票号"), body).join(kCrLf);
}

} // namespace

class TaxMessagesTest : public QObject {
    Q_OBJECT

private slots:
    // Each row holds the built request, its expected lines, and the exact bytes that its second
    // line, the business tag, must have after GBK encoding.
    void requests_data() {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("businessLine");

        // form is changed for the negative rows and reset before the 20004 and 10009 rows, so
        // those two rows see the original sample.
        const InvoicingContext ctx = sampleContext();
        InvoiceForm form = sampleForm();

        // The password is expected as k&lt;p&gt;&amp;1, with every <, > and & escaped. servlettype
        // is sent as an empty element.
        QTest::newRow("20001") << BuildParameterRequest(ctx)
                               << frame("20001", QStringLiteral("参数设置"),
                                        {"  <servletip>tax.example.cn</servletip>", "  <servletport>8001</servletport>",
                                         "  <keypwd>k&lt;p&gt;&amp;1</keypwd>", "  <servlettype></servlettype>"})
                               << QByteArray("<business id=\"20001\" comment=\"\xb2\xce\xca\xfd\xc9\xe8\xd6\xc3\">");
        QTest::newRow("20002") << BuildKeyQueryRequest(ctx)
                               << frame("20002", QStringLiteral("税控钥匙信息查询"),
                                        {"  <keypwd>k&lt;p&gt;&amp;1</keypwd>"})
                               << QByteArray("<business id=\"20002\" comment=\""
                                             "\xcb\xb0\xbf\xd8\xd4\xbf\xb3\xd7\xd0\xc5\xcf\xa2\xb2\xe9\xd1\xaf\">");
        // A type text that names the special invoice maps to fplxdm 004.
        QTest::newRow("10004 special") << BuildNumberQueryRequest(ctx, QStringLiteral("增值税专用发票"))
                                       << frame("10004", QStringLiteral("查询当前未开票号"),
                                                {"  <kpzdbs>661234567890</kpzdbs>", "  <fplxdm>004</fplxdm>"})
                                       << QByteArray(
                                              "<business id=\"10004\" comment=\""
                                              "\xb2\xe9\xd1\xaf\xb5\xb1\xc7\xb0\xce\xb4\xbf\xaa\xc6\xb1\xba\xc5\">");
        // The number query falls back to 004 for a type that names neither kind. IssueTypeCode
        // instead returns no value in that case (the "neither" row).
        QTest::newRow("10004 any other type is 004")
            << BuildNumberQueryRequest(ctx, QStringLiteral("收据"))
            << frame("10004", QStringLiteral("查询当前未开票号"),
                     {"  <kpzdbs>661234567890</kpzdbs>", "  <fplxdm>004</fplxdm>"})
            << QByteArray("<business id=\"10004\" comment=\""
                          "\xb2\xe9\xd1\xaf\xb5\xb1\xc7\xb0\xce\xb4\xbf\xaa\xc6\xb1\xba\xc5\">");
        // When both words appear, the ordinary invoice wins and the code is 007. IssueTypeCode
        // does the same in its "both" row.
        QTest::newRow("10004 both words give 007")
            << BuildNumberQueryRequest(ctx, QStringLiteral("增值税普通发票(专用发票纸)"))
            << frame("10004", QStringLiteral("查询当前未开票号"),
                     {"  <kpzdbs>661234567890</kpzdbs>", "  <fplxdm>007</fplxdm>"})
            << QByteArray("<business id=\"10004\" comment=\""
                          "\xb2\xe9\xd1\xaf\xb5\xb1\xc7\xb0\xce\xb4\xbf\xaa\xc6\xb1\xba\xc5\">");
        // The margin request takes no context, so it carries no kpzdbs. Negative and zero values
        // are written as plain integers.
        QTest::newRow("20003 negative and zero")
            << BuildMarginRequest(QStringLiteral("增值税普通发票"), -12, 0)
            << frame("20003", QStringLiteral("页边距设置"),
                     {"  <fplxdm>007</fplxdm>", "  <top>-12</top>", "  <left>0</left>"})
            << QByteArray("<business id=\"20003\" comment=\"\xd2\xb3\xb1\xdf\xbe\xe0\xc9\xe8\xd6\xc3\">");
        QTest::newRow("10008 positive") << BuildIssueRequestText(ctx, form, QStringLiteral("004")) << issueLines()
                                        << QByteArray(
                                               "<business id=\"10008\" comment=\"\xb7\xa2\xc6\xb1\xbf\xaa\xbe\xdf\">");

        // Only kplx, yfpdm and yfphm depend on the issue kind.
        form.Text1[9] = QStringLiteral("负数票开具");
        // The tag is split at its first '|': the part before goes to yfpdm and all the rest, later
        // '|' included, to yfphm ("00000007|x").
        form.Text1Tag9 = QStringLiteral("1100231130|00000007|x");
        QStringList negative = issueLines();
        // indexOf finds each line by exact match, and replace keeps the position, so only these
        // three lines differ from the positive request.
        negative.replace(negative.indexOf("  <kplx>0</kplx>"), "  <kplx>1</kplx>");
        negative.replace(negative.indexOf("  <yfpdm></yfpdm>"), "  <yfpdm>1100231130</yfpdm>");
        negative.replace(negative.indexOf("  <yfphm></yfphm>"), "  <yfphm>00000007|x</yfphm>");
        QTest::newRow("10008 negative") << BuildIssueRequestText(ctx, form, QStringLiteral("004")) << negative
                                        << QByteArray(
                                               "<business id=\"10008\" comment=\"\xb7\xa2\xc6\xb1\xbf\xaa\xbe\xdf\">");
        // Any kind other than exactly "正数票开具" is a negative invoice, the empty one included.
        form.Text1[9].clear();
        // This row reuses the negative expectation: Text1Tag9 is still set, and an empty kind also
        // counts as negative.
        QTest::newRow("10008 empty kind")
            << BuildIssueRequestText(ctx, form, QStringLiteral("004")) << negative
            << QByteArray("<business id=\"10008\" comment=\"\xb7\xa2\xc6\xb1\xbf\xaa\xbe\xdf\">");

        // Resets form so the rows after this one are built from the unchanged sample.
        form = sampleForm();
        // The print request takes its type, code and number as arguments. dylx and dyfs are fixed
        // at 0 and printername is empty.
        QTest::newRow("20004") << BuildPrintRequest(ctx, QStringLiteral("007"), QStringLiteral("011002300111"),
                                                    QStringLiteral("00000501"))
                               << frame("20004", QStringLiteral("发票打印"),
                                        {"  <kpzdbs>661234567890</kpzdbs>", "  <fplxdm>007</fplxdm>",
                                         "  <fpdm>011002300111</fpdm>", "  <fphm>00000501</fphm>", "  <dylx>0</dylx>",
                                         "  <dyfs>0</dyfs>", "  <printername></printername>"})
                               << QByteArray("<business id=\"20004\" comment=\"\xb7\xa2\xc6\xb1\xb4\xf2\xd3\xa1\">");
        // The void request takes hjje from the form's total of 150.00. zfr carries the same value
        // as kpr in issueLines. zflx is fixed at 1.
        QTest::newRow("10009") << BuildVoidRequest(ctx, form, QStringLiteral("004"), QStringLiteral("1100231130"),
                                                   QStringLiteral("00000001"))
                               << frame("10009", QStringLiteral("发票作废"),
                                        {"  <kpzdbs>661234567890</kpzdbs>", "  <fplxdm>004</fplxdm>",
                                         "  <zflx>1</zflx>", "  <fpdm>1100231130</fpdm>", "  <fphm>00000001</fphm>",
                                         "  <hjje>150.00</hjje>", QStringLiteral("  <zfr>李四</zfr>")})
                               << QByteArray("<business id=\"10009\" comment=\"\xb7\xa2\xc6\xb1\xd7\xf7\xb7\xcf\">");
    }

    // Each built text must match its expected lines exactly, must end on the closing tag with no
    // trailing line break, and must encode to GBK.
    void requests() {
        QFETCH(QString, built);
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, businessLine);
        // Comparing lists first makes a failure point at the first differing line instead of at
        // the whole text.
        QCOMPARE(built.split(kCrLf), lines);
        QCOMPARE(built, lines.join(kCrLf));
        QVERIFY(built.endsWith(QStringLiteral("</business>")));
        // encode gives no value when a character has no GBK form, as the unencodableFields rows
        // rely on.
        const std::optional<QByteArray> bytes = core::gbk::encode(built);
        QVERIFY(bytes);
        // Splitting at '\n' keeps each line's '\r', so the second line is compared with the
        // expected bytes plus '\r'. value(1) yields an empty array if there is no second line,
        // which fails the comparison.
        QCOMPARE(bytes->split('\n').value(1), businessLine + '\r');
        QVERIFY(!bytes->contains('\0'));
    }

    // Row 2 of the item grid is emptied and column 0 of row 3 is set to the totals word. Neither
    // row may become a group, so the count falls to 1 and the remaining group is numbered 1.
    void itemCountSkipsEmptyRowsAndTotals() {
        InvoiceForm form = sampleForm();
        form.MSFlexGrid2[2] = {};
        form.MSFlexGrid2[3][0] = QStringLiteral("合计");
        const QString text = BuildIssueRequestText(sampleContext(), form, QStringLiteral("004"));
        QVERIFY(text.contains(QStringLiteral("\r\n  <fyxm count = \"1\">\r\n    <group xh = \"1\">")));
        QVERIFY(!text.contains(QStringLiteral("xh = \"2\"")));
    }

    // The whole buyer-name line, including its CRLF ending, must appear in the encoded bytes.
    void buyerNameBytes() {
        // The ampersand becomes its entity; the Chinese around it is plain GBK.
        const QByteArray bytes = *core::gbk::encode(BuildIssueRequestText(sampleContext(), sampleForm(), "004"));
        QVERIFY(bytes.contains("  <ghdwmc>\xbc\xd7&amp;\xd2\xd2\xb9\xab\xcb\xbe</ghdwmc>\r\n"));
    }

    // The result is optional: a text that names neither kind gives no value, which the check turns
    // into an empty string.
    void issueTypeCodes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::newRow("ordinary") << QStringLiteral("增值税普通发票") << QStringLiteral("007");
        QTest::newRow("special") << QStringLiteral("增值税专用发票") << QStringLiteral("004");
        QTest::newRow("both") << QStringLiteral("普通发票专用发票") << QStringLiteral("007");
        QTest::newRow("neither") << QStringLiteral("增值税电子发票") << QString();
    }
    // value_or maps a missing code to an empty QString, so the "neither" row expects an empty
    // code.
    void issueTypeCodes() {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QCOMPARE(IssueTypeCode(text).value_or(QString()), code);
    }

    // what picks the field to spoil: 0 buyer name, 1 item name, 4 remark, 2, 5 and 6 the password
    // with no break, CRLF or LF, and 3 nothing. text is the expected message, empty when every
    // field encodes.
    void unencodableFields_data() {
        QTest::addColumn<int>("what");
        QTest::addColumn<QString>("text");
        QTest::newRow("buyer name") << 0 << QStringLiteral("购买方名称中含有税控服务器不能接受的字符“😀”");
        QTest::newRow("item") << 1 << QStringLiteral("第2行项目中含有税控服务器不能接受的字符“😀”");
        QTest::newRow("password: no character shown")
            << 2 << QStringLiteral("税控钥匙密码中含有税控服务器不能接受的字符");
        QTest::newRow("all encodable") << 3 << QString();
        // A value typed over several lines is still named by its own field.
        QTest::newRow("remark over lines") << 4 << QStringLiteral("备注中含有税控服务器不能接受的字符“😀”");
        QTest::newRow("password over lines: no character shown")
            << 5 << QStringLiteral("税控钥匙密码中含有税控服务器不能接受的字符");
        QTest::newRow("password with a line feed: no character shown")
            << 6 << QStringLiteral("税控钥匙密码中含有税控服务器不能接受的字符");
    }
    // The emoji has no GBK form. Password messages leave the character out so that no part of the
    // password is shown, while the other fields quote it.
    void unencodableFields() {
        QFETCH(int, what);
        QFETCH(QString, text);
        InvoicingContext ctx = sampleContext();
        InvoiceForm form = sampleForm();
        QString request;
        if (what == 0)
            form.MSFlexGrid1[0] = QStringLiteral("甲😀公司");
        if (what == 1)
            form.MSFlexGrid2[2][0] = QStringLiteral("损坏😀");
        if (what == 4)
            form.Text1[7] = QStringLiteral("押金违约金\r\n第二😀行");
        // Password cases build the parameter request, the only one carrying keypwd here. All other
        // cases build the issue request.
        if (what == 2 || what == 5 || what == 6) {
            // 5 inserts CRLF, 6 a bare LF and 2 nothing, so the password is still named as the
            // field whatever line break splits it.
            const QString lineBreak = what == 5 ? QStringLiteral("\r\n") : what == 6 ? QStringLiteral("\n") : QString();
            ctx.KeyPassword = QStringLiteral("p") + lineBreak + QStringLiteral("😀w");
            request = BuildParameterRequest(ctx);
        } else {
            request = BuildIssueRequestText(ctx, form, QStringLiteral("004"));
        }
        // The offending field is located in the built request text, not in the form, so the field
        // has to be worked out from the element names in that text.
        const auto refused = FindUnencodableField(request);
        QCOMPARE(refused ? RefusedFieldText(*refused) : QString(), text);
    }

    // Each row gives a reply text and the invoice code and number the reader must leave in the
    // context, empty when they are absent.
    void readers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("number");

        QTest::newRow("good") << reply({"  <returncode>0</returncode>", "  <returnmsg>查询成功</returnmsg>",
                                        "  <dqfpdm>1100231130</dqfpdm>", "  <dqfphm>00000001</dqfphm>"})
                              << "1100231130"
                              << "00000001";
        // Element order in the reply does not matter.
        QTest::newRow("swapped") << reply({"  <returnmsg>查询成功</returnmsg>", "  <dqfphm>00000001</dqfphm>",
                                           "  <dqfpdm>1100231130</dqfpdm>"})
                                 << "1100231130"
                                 << "00000001";
        // The names also stand inside a longer element and inside a text: only the exact element counts.
        QTest::newRow("colliding") << reply({"  <returnmsg>dqfpdm dqfphm 查询成功</returnmsg>",
                                             "  <xdqfpdm>9</xdqfpdm>", "  <dqfpdm>1100231130</dqfpdm>",
                                             "  <dqfphm>00000001</dqfphm>", "  <dqfpdm>7777</dqfpdm>"})
                                   << "1100231130"
                                   << "00000001";
        // Bracket marks inside a text must not disturb reading the later elements.
        QTest::newRow("marker in text") << reply({"  <returnmsg>【查询】成功</returnmsg>",
                                                  "  <dqfpdm>1100231130</dqfpdm>", "  <dqfphm>00000001</dqfphm>"})
                                        << "1100231130"
                                        << "00000001";
        // A bare ampersand: not well formed, so the reply is read by splitting at the names.
        QTest::newRow("not well formed") << reply({"  <returnmsg>A&B成功</returnmsg>", "  <dqfpdm>1100231130</dqfpdm>",
                                                   "  <dqfphm>00000001</dqfphm>"})
                                         << "1100231130"
                                         << "00000001";
        // With both elements missing, the reader must clear the old values rather than keep them.
        QTest::newRow("failed, no elements")
            << reply({"  <returncode>-1</returncode>", "  <returnmsg>失败</returnmsg>"}) << ""
            << "";
        // A broken text with an element name but no real element yields empty values.
        QTest::newRow("garbled") << QStringLiteral("\uFFFD<<dqfpdm") << ""
                                 << "";
        QTest::newRow("empty") << QString() << ""
                               << "";
    }
    // Both values start as "old", so a row that expects empty proves the reader overwrites them
    // with empty values.
    void readers() {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(QString, number);
        InvoicingContext ctx;
        ctx.InvoiceCode = QStringLiteral("old");
        ctx.InvoiceNo = QStringLiteral("old");
        ParseCurrentNumber(ctx, text);
        QCOMPARE(ctx.InvoiceCode, code);
        QCOMPARE(ctx.InvoiceNo, number);

        // The issue reader reads fpdm and fphm the same way.
        QString issued = text;
        // Replacing "dqfp" with "fp" turns dqfpdm into fpdm and xdqfpdm into xfpdm, so every row
        // also tests ParseIssuedNumber.
        issued.replace(QStringLiteral("dqfp"), QStringLiteral("fp"));
        ParseIssuedNumber(ctx, issued);
        QCOMPARE(ctx.InvoiceCode, code);
        QCOMPARE(ctx.InvoiceNo, number);
    }

    // A second reply without keyno must clear the number read from the first reply.
    void keyNumber() {
        InvoicingContext ctx;
        // The key number is kept as written, with its hyphen and space.
        ParseKeyNumber(ctx, reply({"  <returnmsg>成功</returnmsg>", "  <keyno>A1-B2 C3</keyno>"}));
        QCOMPARE(ctx.QueriedKeyNo, QStringLiteral("A1-B2 C3"));
        ParseKeyNumber(ctx, reply({"  <returnmsg>成功</returnmsg>"}));
        QCOMPARE(ctx.QueriedKeyNo, QString());
    }

    // A reply succeeds only when returnmsg exists, holds the success word without a failure word,
    // any returncode is 0, and every needed element is present. A non-empty fault decides the
    // result by itself.
    void verdicts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("needed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");

        QTest::newRow("success") << reply({"  <returncode>0</returncode>", "  <returnmsg>参数设置成功</returnmsg>"})
                                 << "" << QStringList() << true << "";
        // With no returncode element, returnmsg alone decides the result.
        QTest::newRow("success without code")
            << reply({"  <returnmsg>成功</returnmsg>"}) << "" << QStringList() << true << "";
        QTest::newRow("不成功") << reply({"  <returnmsg>发票开具不成功</returnmsg>"}) << "" << QStringList() << false
                                << QStringLiteral("发票开具不成功");
        QTest::newRow("未成功") << reply({"  <returnmsg>打印未成功</returnmsg>"}) << "" << QStringList() << false
                                << QStringLiteral("打印未成功");
        // Finding the success word is not enough: a failure word anywhere in the message makes the
        // reply a failure.
        QTest::newRow("成功 and 失败") << reply({"  <returnmsg>连接成功，开具失败</returnmsg>"}) << "" << QStringList()
                                       << false << QStringLiteral("连接成功，开具失败");
        // A non-zero code fails even when the message reads as success, and the code is added to
        // the error text in full-width parentheses.
        QTest::newRow("nonzero code") << reply({"  <returncode>3</returncode>", "  <returnmsg>成功</returnmsg>"}) << ""
                                      << QStringList() << false << QStringLiteral("成功（返回代码：3）");
        // The success word outside returnmsg does not count, and the missing element is named in
        // the error.
        QTest::newRow("成功 outside returnmsg") << reply({"  <returncode>-1</returncode>", "  <note>成功</note>"}) << ""
                                                << QStringList() << false << QStringLiteral("返回报文缺少<returnmsg>");
        // A needed element that is absent fails the reply and is named in the same way as
        // returnmsg.
        QTest::newRow("element missing") << reply({"  <returnmsg>成功</returnmsg>"}) << "" << QStringList{"keyno"}
                                         << false << QStringLiteral("返回报文缺少<keyno>");
        // An element with empty content still counts as present.
        QTest::newRow("element present") << reply({"  <returnmsg>成功</returnmsg>", "  <keyno></keyno>"}) << ""
                                         << QStringList{"keyno"} << true << "";
        QTest::newRow("marker in error text") << reply({"  <returnmsg>失败【E01】钥匙</returnmsg>"}) << ""
                                              << QStringList() << false << QStringLiteral("失败【E01】钥匙");
        // The split fallback still finds returnmsg and keyno when the XML is not well formed.
        QTest::newRow("not well formed") << reply({"  <returnmsg>A&B成功</returnmsg>", "  <keyno>K</keyno>"}) << ""
                                         << QStringList{"keyno"} << true << "";
        QTest::newRow("not well formed, no returnmsg")
            << QStringLiteral("成功 <a>") << "" << QStringList() << false << QStringLiteral("返回报文缺少<returnmsg>");
        // The fault text becomes the error even though the reply itself says success.
        QTest::newRow("fault") << reply({"  <returnmsg>成功</returnmsg>"})
                               << QStringLiteral("没有收到税控服务器的返回报文") << QStringList() << false
                               << QStringLiteral("没有收到税控服务器的返回报文");
    }
    void verdicts() {
        QFETCH(QString, text);
        QFETCH(QString, fault);
        QFETCH(QStringList, needed);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        // TaxReply is built as {reply text, fault}. An empty fault means a reply arrived.
        const ReplyVerdict v = JudgeReply(TaxReply{text, fault}, needed);
        QCOMPARE(v.ok, ok);
        QCOMPARE(v.errorText, error);
    }

    // A void's reply refuses the void only where the server says the invoice cannot be voided; any other
    // failure leaves it unconfirmed.
    void voidReplies_data() {
        // says holds the enum as an int so that the data column has a plain type.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("says");
        QTest::newRow("voided") << reply({"  <returncode>0</returncode>", "  <returnmsg>发票作废成功</returnmsg>"})
                                << "" << int(VoidReplySays::Voided);
        QTest::newRow("voided before") << reply(
                                              {"  <returncode>-1</returncode>", "  <returnmsg>发票已作废</returnmsg>"})
                                       << "" << int(VoidReplySays::VoidedBefore);
        // Only a message saying the invoice cannot be voided gives CannotBeVoided.
        QTest::newRow("cannot be voided")
            << reply({"  <returncode>-1</returncode>", "  <returnmsg>该发票已跨月，不能作废</returnmsg>"}) << ""
            << int(VoidReplySays::CannotBeVoided);
        // A generic failure with code -1 is neither a refusal nor a success, so the void stays
        // unconfirmed.
        QTest::newRow("a failure that passes")
            << reply({"  <returncode>-1</returncode>", "  <returnmsg>税控服务器处理失败</returnmsg>"}) << ""
            << int(VoidReplySays::NotConfirmed);
        QTest::newRow("no returnmsg") << reply({"  <returncode>-1</returncode>"}) << ""
                                      << int(VoidReplySays::NotConfirmed);
        // When no reply arrived, the fault alone makes the result NotConfirmed.
        QTest::newRow("no reply") << QString() << QStringLiteral("没有收到税控服务器的返回报文")
                                  << int(VoidReplySays::NotConfirmed);
    }
    void voidReplies() {
        QFETCH(QString, text);
        QFETCH(QString, fault);
        QFETCH(int, says);
        QCOMPARE(int(ReadVoidReply(TaxReply{text, fault}).says), says);
    }

    // A non-zero code is placed before the description. Code 0 leaves only the description.
    void runTimeErrors() {
        QCOMPARE(RunTimeErrorText(208, QStringLiteral("对象名无效")),
                 QStringLiteral("错误代码：208 错误描述：对象名无效"));
        QCOMPARE(RunTimeErrorText(0, QStringLiteral("injected")), QStringLiteral("错误描述：injected"));
    }

    // returnmsg's entities are decoded. A reply without returnmsg, or a bare word with no tags,
    // gives an empty string.
    void returnMessage() {
        QCOMPARE(ParseReturnMessage(reply({"  <returnmsg>钥匙&lt;1&gt;未插入</returnmsg>"})),
                 QStringLiteral("钥匙<1>未插入"));
        QCOMPARE(ParseReturnMessage(reply({"  <returncode>-1</returncode>"})), QString());
        // Splitting at the name gives too few pieces to hold a value, so the result is empty.
        QCOMPARE(ParseReturnMessage(QStringLiteral("returnmsg")), QString()); // split fallback, one piece short
    }

    // A reply may echo the key password as typed or escaped (a reply that is not well formed is read
    // with its entities left in): every occurrence is masked, whatever the password's length.
    void passwordMaskedInShownText_data() {
        // Each match becomes exactly six asterisks, whatever the password's length (two characters
        // or one still give six). Named, decimal and hex references, partial escaping and a single
        // reference for a character beyond the basic plane are all matched. Matching is
        // case-sensitive, and an empty password leaves the text unchanged.
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("as typed") << "s3cret" << "密码s3cret错误" << "密码******错误";
        QTest::newRow("every occurrence") << "s3cret" << "s3cret/s3cret" << "******/******";
        QTest::newRow("shorter than four characters") << "k9" << "钥匙口令k9不正确" << "钥匙口令******不正确";
        QTest::newRow("one character") << "7" << "口令7错误" << "口令******错误";
        QTest::newRow("escaped by name") << "k<p>" << "口令k&lt;p&gt;错误" << "口令******错误";
        QTest::newRow("escaped in part") << "k<p>" << "口令k&lt;p>错误" << "口令******错误";
        QTest::newRow("escaped by number") << "a&b" << "口令a&#38;b，a&#x26;b，a&amp;b" << "口令******，******，******";
        QTest::newRow("quotes escaped") << "\"'" << "口令&quot;&apos;错误" << "口令******错误";
        QTest::newRow("beyond the basic plane") << "p😀" << "口令p&#128512;与p😀" << "口令******与******";
        QTest::newRow("other text left alone") << "s3cret" << "S3CRET 不是口令" << "S3CRET 不是口令";
        QTest::newRow("no password") << "" << "口令错误" << "口令错误";
    }
    void passwordMaskedInShownText() {
        QFETCH(QString, password);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        InvoicingContext ctx;
        ctx.KeyPassword = password;
        QCOMPARE(ShownErrorText(ctx, text), shown);
    }

    // -99999 stands for a refused value in the check. A null int gives 0, halves round to even
    // (12.5 to 12, 13.5 to 14), numeric text is accepted, and the accepted range matches a 16-bit
    // signed integer, so -32768 passes and 32768 is refused.
    void margins_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("value"); // -99999: refused
        QTest::newRow("null") << QVariant(QMetaType::fromType<int>()) << 0;
        QTest::newRow("whole") << QVariant(12) << 12;
        QTest::newRow("negative") << QVariant(-5) << -5;
        QTest::newRow("half to even down") << QVariant(12.5) << 12;
        QTest::newRow("half to even up") << QVariant(13.5) << 14;
        QTest::newRow("text number") << QVariant(QStringLiteral("7")) << 7;
        QTest::newRow("lowest") << QVariant(-32768) << -32768;
        QTest::newRow("too large") << QVariant(32768) << -99999;
        QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << -99999;
    }
    void margins() {
        QFETCH(QVariant, stored);
        QFETCH(int, value);
        // value_or turns a refused value into -99999 so the row can compare it.
        QCOMPARE(MarginValue(stored).value_or(-99999), value);
    }
};

// Runs the tests without a GUI application. The moc include that follows is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TaxMessagesTest)
#include "tst_tax_messages.moc"
