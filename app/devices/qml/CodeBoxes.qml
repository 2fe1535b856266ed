pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls

// Six one-digit boxes: typing moves on, Backspace in an empty box moves back, a paste of several
// digits fills them from the first. `edited` hands the whole code over.
Row {
    id: boxes

    property string digits: ""

    signal edited(string text)

    function focusBox(i) {
        (repeater.itemAt(i) as CodeBox).field.forceActiveFocus()
    }
    function focusFirst() {
        focusBox(0)
    }

    spacing: 10
    Accessible.name: "Pairing code"
    Component.onCompleted: focusFirst()

    Repeater {
        id: repeater

        model: 6

        CodeBox {
            id: slot

            required property int index

            field: box
            // The extra gap before the fourth box.
            width: index === 3 ? 64 : 52
            height: 64

            TextField {
                id: box

                readonly property int index: slot.index

                x: index === 3 ? 12 : 0
                width: 52
                height: 64
                leftPadding: 0
                rightPadding: 0
                horizontalAlignment: Text.AlignHCenter
                font.family: "JetBrains Mono"
                font.pixelSize: 30
                color: "#f3f1ec"
                inputMethodHints: Qt.ImhDigitsOnly
                Accessible.name: "Digit " + (index + 1)
                text: boxes.digits.length > index ? boxes.digits[index] : ""
                background: Rectangle {
                    radius: 10
                    color: "#1b1b1e"
                    border.color: box.activeFocus ? "#f2b84b" : "#333336"
                }

                onTextEdited: {
                    const typed = text.replace(/[^0-9]/g, "")
                    if (typed.length > 1) {
                        // A paste: fill from the first box.
                        boxes.edited(typed.slice(0, 6))
                        const last = Math.min(typed.length, 6) - 1
                        boxes.focusBox(last)
                        return
                    }
                    const before = boxes.digits.slice(0, index)
                    const after = boxes.digits.slice(index + 1)
                    boxes.edited(before + typed + after)
                    if (typed.length === 1 && index < 5)
                        boxes.focusBox(index + 1)
                }
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Backspace && text === "" && index > 0) {
                        boxes.focusBox(index - 1)
                        event.accepted = true
                    }
                }
            }
        }
    }
}
