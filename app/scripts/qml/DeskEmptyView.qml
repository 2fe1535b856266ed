import QtQuick
import Tellwave.Shell
import Tellwave.Scripts

// The library before its first script: a way to start, to import, and the sample.
Flickable {
    id: emptyView

    required property DeskLibraryModel library
    property WindowContext ctx
    property Theme theme
    signal importRequested()

    contentHeight: emptyColumn.height + 80
    clip: true

    Column {
        id: emptyColumn

        x: 56
        y: 56
        width: Math.min(parent.width - 112, 720)
        spacing: 16

        DeskCaption {
            theme: emptyView.theme
            text: "TAKE 1"
            color: emptyView.theme.amber
        }
        Text {
            text: "Your first script goes here."
            font.family: emptyView.theme.displayFamily
            font.pixelSize: 40
            font.weight: Font.Bold
            color: emptyView.theme.text
        }
        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            text: "Write it here, read it on your tablet. Paste something you already have, or open the sample to see how Tellwave reads."
            font.family: emptyView.theme.bodyFamily
            font.pixelSize: 17
            color: emptyView.theme.muted
        }
        Row {
            spacing: 10

            TwButton {
                ctx: emptyView.ctx
                primary: true
                text: "Start writing"
                onClicked: emptyView.library.newScript()
            }
            TwButton {
                ctx: emptyView.ctx
                text: "Import .txt / .docx"
                onClicked: emptyView.importRequested()
            }
        }
        Text {
            visible: emptyView.library.importError !== ""
            text: emptyView.library.importError
            font.family: emptyView.theme.bodyFamily
            font.pixelSize: 14
            color: "#E5484D"
        }

        Rectangle {
            width: parent.width
            height: sampleColumn.height + 36
            radius: 12
            color: emptyView.theme.surface
            border.color: emptyView.theme.border

            Column {
                id: sampleColumn

                x: 20
                y: 18
                width: parent.width - 40
                spacing: 10

                DeskCaption {
                    theme: emptyView.theme
                    text: "SAMPLE  " + emptyView.library.sampleSummary
                }
                Text {
                    text: emptyView.library.sampleTitle
                    font.family: emptyView.theme.displayFamily
                    font.pixelSize: 22
                    font.weight: Font.Bold
                    color: emptyView.theme.text
                }
                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    textFormat: Text.StyledText
                    text: "Upgrade one: a glass bed. <font color=\"" + emptyView.theme.amber + "\">[hold up the part]</font> This sheet cost me eight pounds…"
                    font.family: emptyView.theme.bodyFamily
                    font.pixelSize: 16
                    color: emptyView.theme.text
                }
                TwButton {
                    ctx: emptyView.ctx
                    text: "Open sample →"
                    onClicked: emptyView.library.openSample()
                }
            }
        }

        DeskHint {
            width: emptyColumn.width
            theme: emptyView.theme
            symbol: "[ ]"
            bold: "Square brackets"
            rest: " are stage directions. They show in amber on the prompter and voice tracking skips them."
        }
        DeskHint {
            width: emptyColumn.width
            theme: emptyView.theme
            symbol: "¶"
            bold: "Blank lines"
            rest: " start a new paragraph. Your remote jumps between them."
        }
        DeskHint {
            width: emptyColumn.width
            theme: emptyView.theme
            symbol: emptyView.library.sampleReadTime
            bold: "Read time"
            rest: " updates as you type, at 130, 150 or 170 words a minute."
        }
    }
}
