#pragma once

// What a window shows as text, for tests that look at a screen the way a reader would.

#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace tellwave::testing {

/// The non-empty `text` of every visible item in the window, in tree order.
inline QStringList visibleTexts(QQuickWindow* window)
{
    QStringList found;
    std::function<void(const QQuickItem*)> visit = [&](const QQuickItem* item) {
        if (!item->isVisible()) {
            return;
        }
        const QVariant text = item->property("text");
        if (text.isValid() && !text.toString().isEmpty()) {
            found << text.toString();
        }
        for (const QQuickItem* child : item->childItems()) {
            visit(child);
        }
    };
    visit(window->contentItem());
    return found;
}

} // namespace tellwave::testing
