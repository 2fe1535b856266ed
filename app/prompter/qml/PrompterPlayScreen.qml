import QtQuick
import Tellwave.Shell
import Tellwave.Prompter

// `/prompter/play/:id`: the prompter screen for a script of this device.
Item {
    id: screen

    property WindowContext ctx

    PrompterPlayModel {
        id: play

        ctx: screen.ctx
        scriptId: screen.ctx ? (screen.ctx.params.id || "") : ""
        phoneLayout: screen.width <= 700
    }

    PrompterScreen {
        anchors.fill: parent
        model: play
        onNavigate: address => screen.ctx.navigate(address)
    }
}
