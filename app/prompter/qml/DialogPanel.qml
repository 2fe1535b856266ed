import QtQuick

// The panel behind a dialog's words, so that the script underneath never shows through them.
Rectangle {
    required property Item target

    x: target.x - 28
    y: target.y - 28
    width: target.width + 56
    height: target.height + 56
    radius: 14
    color: "#161618"
    border.color: "#333336"
}
