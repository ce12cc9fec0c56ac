// A text document's formatted paragraphs as plain data, and back: what the rich text editor shows
// (character formats, alignment, indents) in the form the RTF writer and reader keep.
//
// Threading: user-interface thread only, like the documents.
#pragma once

#include <vector>

#include "platform/text/rtf.h"

class QTextDocument;

// One paragraph a block; runs of equal format merged, each run's font resolved against the
// document's default font.
std::vector<RtfParagraph> DocumentParagraphs(const QTextDocument* doc);
// Replaces the document's content by the paragraphs; its undo history is cleared.
void SetDocumentParagraphs(QTextDocument* doc, const std::vector<RtfParagraph>& paragraphs);
