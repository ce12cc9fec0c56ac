#include "platform/ui/richtext.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

namespace {

int Twips(qreal points) { return static_cast<int>(std::lround(points * 20)); }

RtfAlign AlignOf(Qt::Alignment a) {
    if (a & Qt::AlignHCenter) return RtfAlign::Center;
    if (a & Qt::AlignJustify) return RtfAlign::Justify;
    if (a & (Qt::AlignRight | Qt::AlignTrailing)) return RtfAlign::Right;
    return RtfAlign::Left;
}

Qt::Alignment QtAlign(RtfAlign a) {
    switch (a) {
        case RtfAlign::Center:
            return Qt::AlignHCenter;
        case RtfAlign::Right:
            return Qt::AlignRight;
        case RtfAlign::Justify:
            return Qt::AlignJustify;
        case RtfAlign::Left:
            break;
    }
    return Qt::AlignLeft;
}

RtfRun RunOf(const QTextCharFormat& format, const QFont& documentFont) {
    const QFont f = format.font().resolve(documentFont);
    RtfRun r;
    r.font = (f.families().isEmpty() ? f.family() : f.families().first()).toStdString();
    const qreal points = f.pointSizeF() > 0 ? f.pointSizeF() : documentFont.pointSizeF();
    r.halfPoints = std::max(1, static_cast<int>(std::lround(points * 2)));
    r.bold = f.weight() >= QFont::Bold;
    r.italic = f.italic();
    r.underline = f.underline();
    r.strike = f.strikeOut();
    if (format.foreground().style() != Qt::NoBrush)
        r.colour = static_cast<int32_t>(format.foreground().color().rgb() & 0xFFFFFF);
    return r;
}

}  // namespace

std::vector<RtfParagraph> DocumentParagraphs(const QTextDocument* doc) {
    std::vector<RtfParagraph> out;
    if (!doc) return out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        RtfParagraph p;
        const QTextBlockFormat bf = b.blockFormat();
        p.align = AlignOf(bf.alignment());
        p.leftIndent = Twips(bf.leftMargin());
        p.firstIndent = Twips(bf.textIndent());
        p.rightIndent = Twips(bf.rightMargin());
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.length() == 0) continue;
            RtfRun run = RunOf(fragment.charFormat(), doc->defaultFont());
            run.text = fragment.text().toStdString();
            RtfRun bare = run;
            bare.text.clear();
            if (!p.runs.empty()) {
                RtfRun last = p.runs.back();
                last.text.clear();
                if (last == bare) {
                    p.runs.back().text += run.text;
                    continue;
                }
            }
            p.runs.push_back(std::move(run));
        }
        out.push_back(std::move(p));
    }
    return out;
}

void SetDocumentParagraphs(QTextDocument* doc, const std::vector<RtfParagraph>& paragraphs) {
    if (!doc) return;
    doc->setUndoRedoEnabled(false);
    doc->clear();
    QTextCursor c(doc);
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        const RtfParagraph& p = paragraphs[i];
        QTextBlockFormat bf;
        bf.setAlignment(QtAlign(p.align));
        bf.setLeftMargin(p.leftIndent / 20.0);
        bf.setTextIndent(p.firstIndent / 20.0);
        bf.setRightMargin(p.rightIndent / 20.0);
        if (i == 0) {
            c.setBlockFormat(bf);
        } else {
            c.insertBlock(bf);
        }
        for (const RtfRun& r : p.runs) {
            QTextCharFormat cf;
            if (!r.font.empty()) cf.setFontFamilies({QString::fromStdString(r.font)});
            cf.setFontPointSize(r.halfPoints / 2.0);
            cf.setFontWeight(r.bold ? QFont::Bold : QFont::Normal);
            cf.setFontItalic(r.italic);
            cf.setFontUnderline(r.underline);
            cf.setFontStrikeOut(r.strike);
            if (r.colour >= 0)
                cf.setForeground(QColor(QRgb(0xFF000000u | static_cast<uint32_t>(r.colour))));
            c.insertText(QString::fromStdString(r.text), cf);
        }
    }
    doc->setUndoRedoEnabled(true);
}
