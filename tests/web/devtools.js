// A small client of the browser's DevTools protocol over --remote-debugging-pipe: the browser
// reads commands on its descriptor 3 and answers on 4, each message JSON ended by a zero byte.
// Needs nothing but node. Every wait has a limit and names what it waited for.
"use strict";
const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

function withLimit(promise, milliseconds, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${milliseconds} ms: ${what}`)), milliseconds);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

class Browser {
  // Chromium with a fresh profile that is thrown away afterwards, with nothing of its own
  // going to the network (no updates, sync or background fetches).
  constructor(executable, extraArguments = []) {
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), "zurvodat-browser-"));
    const args = [
      "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--remote-debugging-pipe",
      `--user-data-dir=${this.profile}`, ...extraArguments, "about:blank",
    ];
    // The browser's sandbox refuses to start as root; as anyone else it stays on.
    if (process.getuid && process.getuid() === 0) args.unshift("--no-sandbox");
    this.child = spawn(executable, args, { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
    this.log = "";
    this.child.stderr.on("data", (data) => { this.log = (this.log + data).slice(-4000); });
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    let buffered = Buffer.alloc(0);
    this.child.stdio[4].on("data", (data) => {
      buffered = Buffer.concat([buffered, data]);
      let end;
      while ((end = buffered.indexOf(0)) >= 0) {
        this.receive(JSON.parse(buffered.subarray(0, end).toString("utf8")));
        buffered = buffered.subarray(end + 1);
      }
    });
    this.exited = new Promise((resolve) => this.child.on("exit", resolve));
  }

  receive(message) {
    if (message.id !== undefined) {
      const waiting = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (!waiting) return;
      if (message.error) waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
      else waiting.resolve(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}, sessionId = undefined, milliseconds = 15000) {
    const id = this.nextId++;
    const answer = new Promise((resolve, reject) => this.pending.set(id, { resolve, reject, method }));
    this.child.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + "\0");
    return withLimit(answer, milliseconds, `the browser's answer to ${method}`);
  }

  on(listener) {
    this.listeners.push(listener);
  }

  // The page target the browser opened with, attached so that its commands go by session.
  async firstPage() {
    const { targetInfos } = await this.send("Target.getTargets");
    const target = targetInfos.find((info) => info.type === "page");
    if (!target) throw new Error("the browser opened no page");
    const { sessionId } = await this.send("Target.attachToTarget", { targetId: target.targetId, flatten: true });
    return new Page(this, sessionId);
  }

  async close() {
    try {
      await this.send("Browser.close", {}, undefined, 5000);
      await withLimit(this.exited, 5000, "the browser to end");
    } catch {
      this.child.kill("SIGKILL");
    }
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

// What the page shows for a file, by its contract: the state, the message, the table's rows and
// the download.
const shownResult = `(() => {
  const download = document.getElementById("download");
  return {
    state: document.documentElement.dataset.state,
    message: document.getElementById("message").textContent,
    rows: [...document.querySelectorAll("#rows tbody tr")].map((tr) => [...tr.cells].map((td) => td.textContent)),
    href: download.getAttribute("href"),
    // Shown as laid out, not only as marked: a style can override the hidden attribute.
    downloadShown: download.getClientRects().length > 0,
    inputs: document.querySelectorAll('input[type="file"]').length,
  };
})()`;

class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  // Events of this page only, by method name.
  on(method, listener) {
    this.browser.on((message) => {
      if (message.sessionId === this.sessionId && message.method === method) listener(message.params);
    });
  }

  async evaluate(expression) {
    const { result, exceptionDetails } = await this.send("Runtime.evaluate", {
      expression, returnByValue: true, awaitPromise: true,
    });
    if (exceptionDetails) throw new Error(`in the page: ${exceptionDetails.exception?.description || exceptionDetails.text}`);
    return result.value;
  }

  // Opens the page for a browser whose preferred languages are acceptLanguage.
  async open(url, acceptLanguage) {
    await this.send("Emulation.setUserAgentOverride", { userAgent: "Mozilla/5.0 zurvodat-test", acceptLanguage });
    await this.send("Page.navigate", { url });
    await this.waitFor(`document.documentElement?.dataset.state === "ready"`, `the page to start (${acceptLanguage})`);
  }

  // Sets a file on the page's one file input, as a user's choice does. The state is cleared
  // first, so that the next result can't be the one before.
  async choose(file) {
    await this.evaluate(`document.documentElement.dataset.state = "chosen"`);
    const { root } = await this.send("DOM.getDocument");
    const { nodeId } = await this.send("DOM.querySelector", { nodeId: root.nodeId, selector: 'input[type="file"]' });
    await this.send("DOM.setFileInputFiles", { nodeId, files: [file] });
  }

  // The result once the page has one; what names the wait in its time-out.
  async result(what) {
    await this.waitFor(`["done", "failed"].includes(document.documentElement?.dataset.state)`, what);
    return this.evaluate(shownResult);
  }

  // Polls an expression until it is true, at most the given time.
  async waitFor(expression, what, milliseconds = 10000) {
    const deadline = Date.now() + milliseconds;
    for (;;) {
      if (await this.evaluate(expression)) return;
      if (Date.now() > deadline) throw new Error(`timed out after ${milliseconds} ms: ${what}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
}

module.exports = { Browser, withLimit };
