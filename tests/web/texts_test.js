// Both languages of the page's texts hold the same texts: every key in both, the same shape
// (a text, a list of so many texts, or a function of so many values), and each function puts
// the same values into its words, the same of them as names set apart.
//   node --test texts_test.js
import assert from "node:assert/strict";
import test from "node:test";
import { texts } from "../../web/texts.js";

// A stand-in for a text's value that records how the text uses it: every property of it is a
// stand-in too (a row's time, a conflict's kept row), and every use as text or number is noted
// under the value's path, such as "0.kept.time".
function standIn(path, used, paths) {
  const value = new Proxy(() => {}, {
    get(_, key) {
      if (key === Symbol.toPrimitive)
        return (hint) => {
          used.add(`value ${path}`);
          return hint === "number" ? 1 : `[${path}]`;
        };
      if (typeof key === "symbol") return undefined;
      return standIn(`${path}.${key}`, used, paths);
    },
  });
  paths.set(value, path);
  return value;
}

// What a function's words hold: each value used, and each value given as a name or as a part.
function usesOf(text) {
  const used = new Set();
  const paths = new Map();
  const words = text(...Array.from({ length: text.length }, (_, at) => standIn(String(at), used, paths)));
  for (const part of [words].flat()) {
    if (paths.has(part)) used.add(`value ${paths.get(part)}`);
    else if (paths.has(part?.name)) used.add(`name ${paths.get(part.name)}`);
  }
  return [...used].sort();
}

// Every text as a path and its shape.
function shapes(tree, path = []) {
  return Object.entries(tree).flatMap(([key, text]) => {
    const at = [...path, key];
    if (typeof text === "function") {
      try {
        return [[at.join("."), `function of ${text.length}: ${usesOf(text).join(", ")}`]];
      } catch (error) {
        throw new Error(`${at.join(".")} with stand-ins for its values: ${error.message}`);
      }
    }
    if (Array.isArray(text)) return [[at.join("."), `${text.length} texts`]];
    if (typeof text === "object") return shapes(text, at);
    return [[at.join("."), typeof text]];
  });
}

test("both languages have every text, each of the same shape and values", () => {
  const [ja, en] = [texts.ja, texts.en].map((tree) => new Map(shapes(tree)));
  assert.deepEqual([...ja.keys()].filter((key) => !en.has(key)), [], "texts only in Japanese");
  assert.deepEqual([...en.keys()].filter((key) => !ja.has(key)), [], "texts only in English");
  for (const [key, shape] of ja) assert.equal(en.get(key), shape, `${key} in English, against Japanese`);
});

test("the comparison of the languages tells a value left out and a name given as text", () => {
  const once = { a: (name, count) => [{ name }, ` ${count}`] };
  assert.notDeepEqual(shapes(once), shapes({ a: (name, count) => [{ name }, " some"] }));
  assert.notDeepEqual(shapes(once), shapes({ a: (name, count) => `${name} ${count}` }));
  assert.deepEqual(shapes(once), shapes({ a: (name, count) => [`${count} `, { name }] }));
});
