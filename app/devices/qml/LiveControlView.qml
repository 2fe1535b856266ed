pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Devices

// The live view while the device is connected: the paragraphs to jump to, a small copy of what
// the tablet shows, and the controls. A command shows its effect in the next report.
Item {
    id: view

    property WindowContext ctx
    required property LiveViewModel live
    readonly property Theme theme: ctx ? ctx.theme : null

    // Paragraphs.
    Item {
        id: side

        x: 20
        y: 20
        width: Math.min(320, Math.max(240, view.width * 0.28))
        height: view.height - 40

        Text {
            id: sideCaption

            text: "PARAGRAPHS · CLICK TO JUMP"
            font.family: view.theme ? view.theme.monoFamily : ""
            font.pixelSize: 11
            font.letterSpacing: 0.8
            color: view.theme ? view.theme.muted : "gray"
        }
        ListView {
            id: paragraphList

            objectName: "paragraphList"
            anchors.top: sideCaption.bottom
            anchors.topMargin: 10
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            spacing: 6
            model: view.live.paragraphs
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            delegate: LiveParagraphButton {
                id: row

                required property var modelData

                width: paragraphList.width
                ctx: view.ctx
                label: row.modelData.label
                excerpt: row.modelData.excerpt
                share: row.modelData.share
                current: row.modelData.current
                finished: row.modelData.finished
                onClicked: view.live.jump(row.modelData.index)
            }
        }
    }

    // What the tablet shows, and the controls beneath.
    Item {
        id: main

        anchors.left: side.right
        anchors.leftMargin: 24
        anchors.right: parent.right
        anchors.rightMargin: 20
        y: 20
        height: view.height - 40

        Row {
            id: showsCaption

            spacing: 10

            Text {
                text: "WHAT THE TABLET SHOWS"
                font.family: view.theme ? view.theme.monoFamily : ""
                font.pixelSize: 11
                font.letterSpacing: 0.8
                color: view.theme ? view.theme.muted : "gray"
            }
            Text {
                objectName: "showsText"
                text: view.live.showsText
                font.family: view.theme ? view.theme.monoFamily : ""
                font.pixelSize: 11
                font.weight: Font.Bold
                color: view.theme ? view.theme.text : "black"
            }
        }
        Rectangle {
            id: screenBox

            anchors.top: showsCaption.bottom
            anchors.topMargin: 10
            anchors.bottom: controls.top
            anchors.bottomMargin: 16
            width: parent.width
            radius: 12
            color: "black"
            clip: true

            PrompterView {
                objectName: "tabletCopy"
                anchors.fill: parent
                body: view.live.body
                cursor: view.live.cursor
                lookName: "remote"
                showGuide: true
                showFade: true
            }
            Rectangle {
                visible: view.live.modePill !== ""
                x: 14
                y: 12
                height: 26
                radius: 13
                width: modePill.implicitWidth + 22
                color: "#1c1c1e"

                Text {
                    id: modePill

                    objectName: "modePill"
                    anchors.centerIn: parent
                    text: view.live.modePill
                    color: "#f2f0ea"
                    font.family: "JetBrains Mono"
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
            }
        }
        LiveControls {
            id: controls

            anchors.bottom: parent.bottom
            width: parent.width
            ctx: view.ctx
            live: view.live
        }
    }
}
