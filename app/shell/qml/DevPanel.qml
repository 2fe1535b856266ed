import QtQuick
import Tellwave.Shell

// The hidden developer panel; every switch and button goes straight to the model.
Rectangle {
    id: panel

    property WindowContext ctx
    readonly property DevPanelModel dev: ctx ? ctx.dev : null

    visible: dev !== null && dev.panel
    width: 280
    height: content.implicitHeight + 24
    radius: 10
    color: "#151517"
    border.color: "#2C2C30"

    Column {
        id: content

        x: 12
        y: 12
        width: parent.width - 24
        spacing: 10

        Item {
            width: parent.width
            height: 26

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "DEV"
                font.family: panel.ctx ? panel.ctx.theme.monoFamily : ""
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: "#F5A524"
            }

            TwButton {
                anchors.right: parent.right
                ctx: panel.ctx
                compact: true
                text: "close"
                onClicked: panel.dev.close()
            }
        }

        Item {
            width: parent.width
            height: 38

            Column {
                anchors.verticalCenter: parent.verticalCenter

                Text {
                    text: "Web Speech voice"
                    font.family: panel.ctx ? panel.ctx.theme.bodyFamily : ""
                    font.pixelSize: 14
                    color: "#F3F1EC"
                }

                Text {
                    text: "uploads audio · not shippable"
                    font.family: panel.ctx ? panel.ctx.theme.monoFamily : ""
                    font.pixelSize: 11
                    color: "#9B9890"
                }
            }

            TwSwitch {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                ctx: panel.ctx
                enabled: panel.dev !== null && panel.dev.webSpeechAvailable
                checked: panel.dev !== null && panel.dev.webSpeech
                onToggled: on => panel.dev.setWebSpeech(on)
            }
        }

        Item {
            width: parent.width
            height: 26

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Simulated speaker"
                font.family: panel.ctx ? panel.ctx.theme.bodyFamily : ""
                font.pixelSize: 14
                color: "#F3F1EC"
            }

            TwSwitch {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                ctx: panel.ctx
                checked: panel.dev !== null && panel.dev.simulatedVoice
                onToggled: on => panel.dev.setSimulatedVoice(on)
            }
        }

        Item {
            width: parent.width
            height: 28

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Voice"
                font.family: panel.ctx ? panel.ctx.theme.bodyFamily : ""
                font.pixelSize: 14
                color: "#F3F1EC"
            }

            TwButton {
                anchors.right: parent.right
                ctx: panel.ctx
                compact: true
                text: "drop voice 8s"
                onClicked: panel.dev.dropVoice()
            }
        }

        Item {
            visible: panel.dev !== null && panel.dev.hasLink
            width: parent.width
            height: visible ? 28 : 0

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Link"
                font.family: panel.ctx ? panel.ctx.theme.bodyFamily : ""
                font.pixelSize: 14
                color: "#F3F1EC"
            }

            Row {
                anchors.right: parent.right
                spacing: 6

                TwButton {
                    ctx: panel.ctx
                    compact: true
                    text: "drop 9s"
                    onClicked: panel.dev.dropLink(9000)
                }

                TwButton {
                    ctx: panel.ctx
                    compact: true
                    text: "drop 40s"
                    onClicked: panel.dev.dropLink(40000)
                }
            }
        }

        Item {
            visible: panel.dev !== null && panel.dev.deskExtras
            width: parent.width
            height: visible ? (demoConfirm.visible ? 86 : 28) : 0

            TwButton {
                visible: !demoConfirm.visible
                ctx: panel.ctx
                compact: true
                text: "load demo library"
                onClicked: demoConfirm.visible = true
            }

            Column {
                id: demoConfirm

                visible: false
                width: parent.width
                spacing: 8

                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: "Replace the library with the demo scripts?"
                    font.family: panel.ctx ? panel.ctx.theme.bodyFamily : ""
                    font.pixelSize: 14
                    color: "#F3F1EC"
                }
                Row {
                    spacing: 8

                    TwButton {
                        ctx: panel.ctx
                        compact: true
                        text: "Cancel"
                        onClicked: demoConfirm.visible = false
                    }
                    TwButton {
                        ctx: panel.ctx
                        compact: true
                        primary: true
                        text: "Replace"
                        onClicked: {
                            demoConfirm.visible = false
                            panel.ctx.dev.loadDemoLibrary()
                        }
                    }
                }
            }
        }
    }
}
