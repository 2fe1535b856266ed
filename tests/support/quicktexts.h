#pragma once

// What a window shows as text, for tests that look at a screen the way a reader would.

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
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

/// The first shown item, in tree order, whose `property` reads `value`. Loaded screens hang in the
/// visual tree, not under the window as QObject children, so the tree is what is walked.
inline QQuickItem* findVisibleItem(QQuickWindow* window, const char* property, const QString& value)
{
    std::function<QQuickItem*(QQuickItem*)> visit = [&](QQuickItem* at) -> QQuickItem* {
        if (at->isVisible() && at->property(property).toString() == value) {
            return at;
        }
        for (QQuickItem* child : at->childItems()) {
            if (QQuickItem* found = visit(child)) {
                return found;
            }
        }
        return nullptr;
    };
    return visit(window->contentItem());
}

} // namespace tellwave::testing
