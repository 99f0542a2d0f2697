// Calls a few real program commands from inside a page and reports what the
// page received through the "report" command the test adds beside them.
const host = window.__ZEMBO__;
const report = (what, detail) => host.invoke("report", { what, detail: String(detail) });

async function outcome(command, args) {
  try {
    return `ok:${JSON.stringify(await host.invoke(command, args))}`;
  } catch (text) {
    return `${typeof text}:${text}`;
  }
}

async function main() {
  if (host.label === "settings") {
    report("get_state", await outcome("get_state", {}));
    report("snooze_break", await outcome("snooze_break", { breakId: "blink", minutes: "5" }));
    // Answered later, from the command worker, in the order they were made.
    const calls = [outcome("export_activity", { format: "csv" }), outcome("get_current_session", {})];
    const [exported, session] = await Promise.all(calls);
    report("export_activity", exported);
    report("get_current_session", session);
  }
  await host.invoke("report", { what: "loaded", detail: host.label });
}

main().catch((error) => report("error", error));
