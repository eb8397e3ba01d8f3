// A page holding every kind the sample document shows (its picture stored by the document), and beside
// them what a plain page of one kind each lacks: a group holding a group (and a locked member), a box and a
// line tied together, a text of two runs, a hidden and a rotated shape. For tests of what copies keep.
#pragma once

#include <QString>

#include <memory>

class CanvasDocument;
class Composition;
class Shape;

// Adds them on top of the page from the sample package (the tests' data folder knows where it is); the undo
// steps that made them are the caller's to drop. Answers the image shape that shows the stored picture.
std::shared_ptr<Shape> addVariedShapes(Composition& page, CanvasDocument& document, const QString& samplePackage);
