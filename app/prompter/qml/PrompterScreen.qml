import QtQuick
import Tellwave.Shell
import Tellwave.Prompter

// The prompter drawn over the display: status overlay, top bar, banner, countdown, control bar
// and dialogs. Every intent goes to the model.
Item {
    id: root

    property PrompterPlayModel model
    property WindowContext ctx
    readonly property bool live: model.phase === PrompterPlayModel.Phase.Live
    readonly property bool paused: model.phase === PrompterPlayModel.Phase.Paused
    readonly property bool counting: model.phase === PrompterPlayModel.Phase.Countdown
    readonly property bool dialog: model.overlay !== PrompterPlayModel.Overlay.None
    // Below this width the look controls fold into one menu so the bar stays one row.
    readonly property bool compactBar: width < 1480

    signal navigate(string address)

    focus: true
    Component.onCompleted: forceActiveFocus()
    Keys.onPressed: event => { if (root.model.keyDown(event.key, event.text, event.isAutoRepeat, event.modifiers)) event.accepted = true }
    Keys.onReleased: event => { if (!event.isAutoRepeat) root.model.keyUp(event.key, event.text) }

    Rectangle { anchors.fill: parent; color: "black" }

    // Not on the device.
    Column {
        visible: !root.model.found
        anchors.centerIn: parent
        spacing: 14
        width: Math.min(parent.width - 48, 520)
        Text { width: parent.width; wrapMode: Text.WordWrap; horizontalAlignment: Text.AlignHCenter; text: "This script isn't on this device yet."; color: "#f2f0ea"; font.family: "Bricolage Grotesque"; font.pixelSize: 28; font.weight: Font.Bold }
        Text { width: parent.width; wrapMode: Text.WordWrap; horizontalAlignment: Text.AlignHCenter; text: "If you just sent it from your desktop, it arrives as soon as the two are connected."; color: "#a8a6a0"; font.family: "Atkinson Hyperlegible"; font.pixelSize: 17 }
        PrompterButton { anchors.horizontalCenter: parent.horizontalCenter; text: "‹ Scripts"; onClicked: root.navigate("/prompter") }
    }

    // The mirrored frame: display and status overlay together.
    Item {
        id: frame

        visible: root.model.found
        anchors.fill: parent
        transform: Scale {
            origin.x: frame.width / 2
            origin.y: frame.height / 2
            xScale: root.model.mirror ? -1 : 1
            yScale: root.model.flip ? -1 : 1
        }

        PrompterView {
            id: view

            objectName: "prompterView"
            anchors.fill: parent
            body: root.model.body
            cursor: root.model.cursor
            lookName: "scaled"
            textSize: root.model.textSize
            widthPct: root.model.widthPct
            fontKind: root.model.fontKind
            textOpacity: root.model.overlay === PrompterPlayModel.Overlay.Mic ? 0.2 : root.counting ? 0.22 : 1
            showGuide: !root.counting && root.model.overlay !== PrompterPlayModel.Overlay.Mic
            showFade: root.counting || root.live || root.paused
        }

        MouseArea {
            anchors.fill: parent
            onClicked: root.model.tapDisplay()
        }

        // Status overlay.
        Item {
            anchors.fill: parent
            visible: root.live || root.paused

            Rectangle {
                width: parent.width; height: 3; color: "#26f2f0ea"
                Rectangle {
                    height: parent.height; color: "#f2f0ea"
                    width: parent.width * root.model.progress / 100
                    Behavior on width { NumberAnimation { duration: 300 } }
                }
            }
            Row {
                x: 20; y: 18; spacing: 10
                Rectangle {
                    height: 30; radius: 15
                    width: pillRow.implicitWidth + 24
                    color: root.model.assisting ? "#33f5b544" : "#1c1c1e"
                    opacity: root.paused && !root.model.assisting ? 0.6 : 1
                    Row {
                        id: pillRow
                        anchors.centerIn: parent; spacing: 8
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 8; height: 8; radius: 4
                            visible: root.model.voiceMode || root.model.assisting
                            color: root.model.assisting ? "#f5b544" : "#e8352b"
                        }
                        Text {
                            text: root.model.pill
                            color: root.model.assisting ? "#f5b544" : "#f2f0ea"
                            font.family: "JetBrains Mono"; font.pixelSize: 13; font.weight: Font.DemiBold
                        }
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.model.elapsedText
                    color: "#a8a6a0"; font.family: "JetBrains Mono"; font.pixelSize: 14
                }
                Rectangle {
                    visible: root.model.mirror
                    height: 30; radius: 15; width: mirrorText.implicitWidth + 24; color: "#1c1c1e"
                    Text { id: mirrorText; anchors.centerIn: parent; text: "MIRROR"; color: "#f2f0ea"; font.family: "JetBrains Mono"; font.pixelSize: 13 }
                }
            }
        }
    }

    // Top bar.
    Row {
        visible: root.model.found && !root.dialog && (root.model.phase === PrompterPlayModel.Phase.Idle || root.paused || root.model.phase === PrompterPlayModel.Phase.Ended)
        x: 20; y: root.paused ? 60 : 18; spacing: 14
        PrompterButton { text: "‹ Scripts"; onClicked: root.model.leaveTo("/prompter") }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: !root.model.phoneLayout
            text: root.model.topTitle.toUpperCase() + " · " + root.model.readTime
            color: "#a8a6a0"; font.family: "JetBrains Mono"; font.pixelSize: 13
        }
    }
    FeaturePanel {
        visible: root.model.found && !root.dialog && (root.model.phase === PrompterPlayModel.Phase.Idle || root.paused || root.model.phase === PrompterPlayModel.Phase.Ended)
        anchors.right: parent.right; anchors.rightMargin: 20; y: root.paused ? 68 : 26
        ctx: root.ctx
        place: WindowContext.PrompterDeskStatus
    }
    // The desk's link notes, while a take runs.
    FeaturePanel {
        visible: root.model.found && !root.dialog && (root.counting || root.live || root.paused)
        anchors.right: parent.right; anchors.rightMargin: 20; y: root.paused ? 110 : 18
        ctx: root.ctx
        place: WindowContext.PrompterLinkNotes
    }
    // The recorder's previews, warning, toasts and the screen's dialogs, over the control bar.
    FeaturePanel {
        visible: root.model.found && !root.dialog
        anchors.fill: parent
        z: 5
        ctx: root.ctx
        place: WindowContext.PrompterRecorderOverlay
    }

    // Banner.
    Rectangle {
        visible: root.model.found && root.model.banner !== PrompterPlayModel.Banner.None && !root.counting && !root.dialog
                 && (root.model.phase === PrompterPlayModel.Phase.Idle || root.paused || root.model.controlsShown)
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.paused ? 110 : 70
        width: Math.min(parent.width - 40, 760)
        height: bannerRow.implicitHeight + 24
        radius: 12; color: "#1c1c1e"; border.color: "#f5b544"
        Row {
            id: bannerRow
            anchors.verticalCenter: parent.verticalCenter
            x: 16; spacing: 14
            Text {
                width: parent.parent.width - 32 - (bannerButton.visible ? bannerButton.width + 14 : 0)
                anchors.verticalCenter: parent.verticalCenter
                wrapMode: Text.WordWrap; textFormat: Text.StyledText
                color: "#f2f0ea"; font.family: "Atkinson Hyperlegible"; font.pixelSize: 16
                text: "<b>" + root.model.bannerBold + "</b>" + root.model.bannerRest
            }
            PrompterButton {
                id: bannerButton
                anchors.verticalCenter: parent.verticalCenter
                visible: root.model.bannerButton !== ""
                text: root.model.bannerButton
                onClicked: root.model.pressBannerButton()
            }
        }
    }

    // Countdown.
    Item {
        visible: root.counting
        anchors.fill: parent
        Canvas {
            id: ring
            property real fraction: root.model.countdownFraction
            onFractionChanged: requestPaint()
            anchors.centerIn: parent
            width: 180; height: 180
            onPaint: {
                const c = getContext("2d")
                c.reset()
                c.lineWidth = 6
                c.strokeStyle = "#33f2f0ea"
                c.beginPath(); c.arc(90, 90, 80, 0, 2 * Math.PI); c.stroke()
                c.strokeStyle = "#f2f0ea"
                c.beginPath(); c.arc(90, 90, 80, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * fraction); c.stroke()
            }
        }
        Text {
            anchors.centerIn: ring
            text: root.model.countdownSeconds
            color: "#f2f0ea"; font.family: "Bricolage Grotesque"; font.pixelSize: 84; font.weight: Font.Bold
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: ring.bottom; anchors.topMargin: 24
            text: root.model.countdownCaption
            color: "#a8a6a0"; font.family: "JetBrains Mono"; font.pixelSize: 14; font.letterSpacing: 1
        }
        MouseArea { anchors.fill: parent; onClicked: root.model.tapDisplay() }
    }

    Text {
        visible: root.live && !root.model.controlsShown && !root.dialog
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom; anchors.bottomMargin: 18
        text: "TAP FOR CONTROLS"
        color: "#66f2f0ea"; font.family: "JetBrains Mono"; font.pixelSize: 12
    }

    // Bottom fade and control bar.
    Item {
        visible: root.model.found && !root.counting && !root.dialog
        opacity: (!root.live || root.model.controlsShown) ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
        anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
        height: controlBar.height + 80
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: "#00000000" }
                GradientStop { position: 0.5; color: "#e6000000" }
            }
        }
        Flow {
            id: controlBar
            anchors.left: parent.left; anchors.leftMargin: 20
            anchors.right: parent.right; anchors.rightMargin: 20
            anchors.bottom: parent.bottom; anchors.bottomMargin: 20
            spacing: 8
            Row {
                spacing: 0
                PrompterButton { text: "Voice"; active: root.model.voiceMode; struck: root.model.micDenied; onClicked: root.model.pressVoice() }
                PrompterButton { text: "Auto"; active: !root.model.voiceMode; onClicked: root.model.pressAuto() }
            }
            FeaturePanel { ctx: root.ctx; place: WindowContext.PrompterRecordControl }
            WhyDisabled { reason: "Pairing devices comes in a later update."; PrompterButton { text: "Devices"; enabled: false } }
            FeaturePanel { ctx: root.ctx; place: WindowContext.PrompterScreenControl }
            Row {
                visible: !root.model.voiceMode
                spacing: 4
                PrompterButton { text: "−"; onClicked: root.model.slower() }
                Text { anchors.verticalCenter: parent.verticalCenter; text: root.model.pace + " wpm"; color: "#f2f0ea"; font.family: "JetBrains Mono"; font.pixelSize: 13 }
                PrompterButton { text: "+"; onClicked: root.model.faster() }
            }
            LookControls { visible: !root.compactBar; model: root.model }
            LookMenuButton { visible: root.compactBar; model: root.model }
            PrompterButton { visible: root.model.phase === PrompterPlayModel.Phase.Idle || root.model.phase === PrompterPlayModel.Phase.Ended; text: "Start"; active: true; onClicked: root.model.start() }
            PrompterButton { visible: root.live || root.paused; text: "End take"; onClicked: root.model.end() }
            PrompterButton { visible: root.live; text: "Pause"; active: true; onClicked: root.model.pause() }
            PrompterButton { visible: root.paused; text: "Resume"; active: true; onClicked: root.model.resume() }
        }
    }

    // Leave dialog.
    Rectangle {
        visible: root.model.overlay === PrompterPlayModel.Overlay.Leave
        anchors.fill: parent; color: "#cc000000"
        MouseArea { anchors.fill: parent }
        DialogPanel { target: leaveColumn }
        Column {
            id: leaveColumn
            anchors.centerIn: parent; spacing: 16; width: Math.min(parent.width - 96, 460)
            Text { text: "Leave this take?"; color: "#f2f0ea"; font.family: "Bricolage Grotesque"; font.pixelSize: 28; font.weight: Font.Bold }
            Text { width: parent.width; wrapMode: Text.WordWrap; text: "Your place is saved, so you can come back and carry on from ¶" + root.model.paragraphNumber + "."; color: "#a8a6a0"; font.family: "Atkinson Hyperlegible"; font.pixelSize: 17 }
            Row {
                spacing: 10
                PrompterButton { text: "Keep going"; active: true; onClicked: root.model.keepGoing() }
                PrompterButton { text: "Leave"; onClicked: root.model.confirmLeave() }
            }
        }
    }

    // Microphone dialog.
    Rectangle {
        visible: root.model.overlay === PrompterPlayModel.Overlay.Mic
        anchors.fill: parent; color: "#99000000"
        Accessible.name: "Microphone permission"
        MouseArea { anchors.fill: parent }
        DialogPanel { target: micColumn }
        Column {
            id: micColumn
            anchors.centerIn: parent; spacing: 18; width: Math.min(parent.width - 96, 560)
            Text { width: parent.width; wrapMode: Text.WordWrap; text: "Tellwave needs to hear you so it can follow you."; color: "#f2f0ea"; font.family: "Bricolage Grotesque"; font.pixelSize: 30; font.weight: Font.Bold }
            Repeater {
                model: [["01", "Speech is matched to your script on this " + root.model.deviceWord + "."],
                        ["02", "Nothing is uploaded, and nothing is saved unless you turn on Record."],
                        ["03", "The mic is only on while the prompter is live."]]
                Row {
                    id: reason
                    required property var modelData
                    spacing: 14
                    Text { text: reason.modelData[0]; color: "#f5b544"; font.family: "JetBrains Mono"; font.pixelSize: 14 }
                    Text { width: reason.parent ? reason.parent.width - 40 : 480; wrapMode: Text.WordWrap; text: reason.modelData[1]; color: "#d8d6d0"; font.family: "Atkinson Hyperlegible"; font.pixelSize: 17 }
                }
            }
            Row {
                spacing: 10
                PrompterButton { text: "Allow microphone"; active: true; onClicked: root.model.allowMicrophone() }
                PrompterButton { text: "Use auto-scroll instead"; onClicked: root.model.useAutoScroll() }
            }
        }
    }
}
