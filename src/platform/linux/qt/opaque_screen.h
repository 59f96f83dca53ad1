// Opaque screens: how a translucent panel is shown where no compositor blends windows.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>

namespace vesk::qt {

/// Without a compositing manager the server copies a window's pixels to the screen as they
/// are, so a translucent pixel would come out as its premultiplied colour: a 10 % white fill
/// becomes a dark grey block. The panel is therefore blended here, at its alpha, over what lay
/// under it when it was shown (`backdrop`, screen pixels of the panel's size; where it has
/// none, `background`, the appearance's window colour), giving an opaque image that looks as a
/// compositor would have shown it then.
QImage opaqueView(const QImage& premultiplied, double alpha, const QImage& backdrop,
                  const QColor& background);

/// Whether anything of the image shows at the panel's alpha: without a compositor a panel that
/// shows nothing is unmapped, so that the live windows below are seen and clicked.
bool showsAnything(const QImage& premultiplied, double alpha);

/// The backdrop of a panel that moves or changes size while shown: the screen's pixels at the
/// new place (`fresh`), except where the panel itself covered them, which the old backdrop
/// (at `offset` from the new place's corner) still remembers.
QImage movedBackdrop(const QImage& fresh, const QImage& old, QPoint offset);

} // namespace vesk::qt
