/*
 * Builds the scan report as separate pieces of text, which the caller appends in order: the
 * header, then for each volume its line followed by a section or the failure line, and the closing
 * last. Each piece carries its own line feeds, so nothing has to be put between them. Names read
 * from the disk pass through plain() and sizes through bytesText() before they enter a piece.
 */
#include "diagnostics/scan_report.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

#include "core/formatters.h"
#include "panel/media_text.h"
#include "space/safety_rules.h"

namespace {

constexpr size_t shownChildren = 14;
constexpr size_t lookedAtGrandchildren = 4;
constexpr size_t shownBigFiles = 5;
const QChar ideographicSpace(0x3000);

// Names come from the disk: a line feed or other control character in one must
// not forge report lines.
QString plain(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // A line feed, 0x0a, comes out as the four characters \x0a. Two hex digits are enough,
        // since no value above 0x7f is escaped.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString plain(std::string_view bytes) { return plain(QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))); }

// Reports are read in terminals and by scripts: ordinary blanks, not the
// views' no-break space between a number and its unit.
QString bytesText(uint64_t bytes) { return formatBytes(bytes).replace(QChar(0xA0), QLatin1Char(' ')); }

QString flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

QString verdictWord(const SafetyInfo& info) { return safetyLabel(info.safety); }

QString nodeEntry(const SpaceNode& node) {
    // The wide space separates the fields, because names and sizes can contain ordinary blanks
    // themselves.
    return plain(node.name()) + ideographicSpace + bytesText(node.size) + ideographicSpace + QLatin1Char('[') +
           verdictWord(node.safety()) + QLatin1Char(']');
}

QString mediaLine(const MediaSummary& m) {
    // This form of arg() takes strings only, hence QString::number for the counts.
    QString line = QStringLiteral("  照片 %1 張 %2、影片 %3 支 %4、錄音 %5 個 %6")
                       .arg(QString::number(m.photos), bytesText(m.photoBytes), QString::number(m.videos),
                            bytesText(m.videoBytes), QString::number(m.audios), bytesText(m.audioBytes));
    // Both ends of the range are needed; with either one absent the line ends after the
    // recordings.
    if (m.first && m.last) line += QStringLiteral("、") + dateRangeText(*m.first, *m.last);
    return line + QLatin1Char('\n');
}

}  // namespace

QString scanReportHeader(std::chrono::system_clock::time_point now) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    // The literal +0000 in the returned text is right only while the time is built as UTC.
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    return QStringLiteral("掃描實測 ") + utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000\n");
}

QString scanReportVolumeLine(const VolumeInfo& v, std::optional<uint64_t> allocated) {
    // An allocated figure wins even when it is 0. Without one, the comparison keeps the unsigned
    // subtraction from wrapping: total 100 and free 120 give 0.
    const uint64_t used = allocated ? *allocated : v.total > v.free ? v.total - v.free : 0;
    return QStringLiteral("\n== ") + plain(v.name) + QStringLiteral("（") + plain(v.id) + QStringLiteral("）共 ") +
           bytesText(v.total) + QStringLiteral("、已用 ") + bytesText(used) + QStringLiteral("、可退出 ") +
           flag(v.ejectable) + QStringLiteral("、記憶卡 ") + flag(v.isCard) + QLatin1Char('\n');
}

QString scanReportFailureLine() { return QStringLiteral("  掃描失敗\n"); }

QString scanReportSection(const VolumeScan& scan, double seconds, int64_t files) {
    // `scan.root` is dereferenced here and below, so the scan passed in must have one.
    QString out = QStringLiteral("  花 %1 秒・%2 個檔案・沒權限 %3 個資料夾・合計 %4\n")
                      .arg(QString::number(seconds, 'f', 1), formatCount(files), QString::number(scan.deniedCount),
                           bytesText(scan.root->size));

    const auto& children = scan.root->children;
    for (size_t i = 0; i < std::min(children.size(), shownChildren); ++i) {
        const SpaceNode& child = *children[i];
        out += QStringLiteral("  ") + nodeEntry(child);
        // The mark shows that a folder has contents, even when the loop below prints none of them.
        if (child.kind == SpaceNode::Kind::dir && !child.children.empty()) out += QStringLiteral(" ›");
        out += QLatin1Char('\n');
        const Safety childVerdict = child.safety().safety;
        // The limit applies before the verdict test: if the first four grandchildren share the
        // child's verdict and the fifth differs, none is printed.
        for (size_t j = 0; j < std::min(child.children.size(), lookedAtGrandchildren); ++j) {
            const SpaceNode& grandchild = *child.children[j];
            if (grandchild.safety().safety == childVerdict) continue;
            out += QStringLiteral("      └ ") + nodeEntry(grandchild) + QLatin1Char('\n');
        }
    }

    if (scan.reservedBytes > 0)
        out += QStringLiteral("  系統與其他含保留給 root 的 ") + bytesText(scan.reservedBytes) + QLatin1Char('\n');
    out += mediaLine(scan.media);

    QStringList big;
    // Big files are judged here from path and name, whereas tree nodes supply their verdict
    // through safety().
    const SafetyRules& rules = SafetyRules::shared();
    for (size_t i = 0; i < std::min(scan.top.size(), shownBigFiles); ++i) {
        const BigFile& f = scan.top[i];
        big << plain(f.name) + QLatin1Char(' ') + bytesText(f.size) + QStringLiteral(" [") +
                   verdictWord(rules.info(f.path, f.name)) + QLatin1Char(']');
    }
    out += QStringLiteral("  最大的檔案：") + big.join(QStringLiteral("；")) + QLatin1Char('\n');
    // The 50 MB is fixed wording; the number is just the size of the candidate list, so a
    // different threshold in the scan needs a change here too.
    out += QStringLiteral("  50 MB 以上（找重複用）：") + QString::number(scan.dupCandidates.size()) +
           QStringLiteral(" 個\n");
    return out;
}

QString scanReportClosing() { return QStringLiteral("\n完成\n"); }
