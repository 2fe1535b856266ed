import QtQuick
import QtQuick.Controls
import Tellwave.Prompter

// "Look ▾": the look controls in a menu above the bar, where the bar has no room for them.
PrompterButton {
    id: lookButton

    required property PrompterPlayModel model

    text: "Look ▾"
    onClicked: lookMenu.open()

    Popup {
        id: lookMenu

        y: -height - 8
        padding: 10
        // With the keyboard, so that Escape closes the menu and not the take.
        focus: true
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        background: Rectangle {
            radius: 10
            color: "#161618"
            border.color: "#333336"
        }
        contentItem: LookControls {
            model: lookButton.model
            vertical: true
        }
    }
}
