// Connects to the local push hub with the official SignalR JavaScript client and reports, one JSON line per
// event on stdout, what it sees: its connection id, the "Echo" answer, the refusal of an unknown method, each
// "MATCH_MAKING" push and each reconnection. Exits after its first reconnection (or after a time-out).
"use strict";

const signalR = require("@microsoft/signalr");

const url = process.argv[2];
if (!url) {
    console.error("usage: node peer.js <hub url>");
    process.exit(2);
}

function report(event) {
    process.stdout.write(JSON.stringify(event) + "\n");
}

const connection = new signalR.HubConnectionBuilder()
    .withUrl(url, { transport: signalR.HttpTransportType.WebSockets })
    .withAutomaticReconnect([0, 500, 1000, 2000])
    .configureLogging(signalR.LogLevel.None)
    .build();

connection.on("MATCH_MAKING", (clientId, roomId) => report({ event: "match", clientId, roomId }));
connection.onreconnecting((error) => report({ event: "reconnecting", error: error ? String(error) : "" }));
connection.onreconnected((id) => {
    report({ event: "reconnected", id });
    setTimeout(() => connection.stop().then(() => process.exit(0)), 200);
});
connection.onclose((error) => report({ event: "closed", error: error ? String(error) : "" }));

setTimeout(() => {
    report({ event: "timeout" });
    process.exit(1);
}, 30000);

(async () => {
    try {
        await connection.start();
    } catch (error) {
        report({ event: "start-failed", error: String(error) });
        process.exit(1);
    }
    report({ event: "connected", id: connection.connectionId });
    report({ event: "echo", value: await connection.invoke("Echo", "ping") });
    try {
        await connection.invoke("NoSuchMethod", "x");
        report({ event: "not-rejected" });
    } catch (error) {
        report({ event: "rejected", message: String(error) });
    }
})();
