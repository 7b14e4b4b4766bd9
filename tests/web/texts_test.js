// The page's texts: both languages have every key, each of the same kind (a text, a list, a
// function of as many values), so that no switch of language leaves a word out.
//   node --test tests/web/texts_test.js
import assert from "node:assert/strict";
import { test } from "node:test";
import { texts } from "../../web/texts.js";

// Every key's path and what kind of value it holds.
function shape(value, at = "") {
  if (typeof value === "function") return [[at, `function of ${value.length}`]];
  if (Array.isArray(value)) return [[at, `list of ${value.length}`]];
  if (typeof value === "object") return Object.entries(value).flatMap(([key, inner]) => shape(inner, `${at}.${key}`));
  return [[at, typeof value]];
}

test("both languages have every key, of one kind", () => {
  const [first, ...others] = Object.keys(texts);
  for (const language of others) assert.deepEqual(new Map(shape(texts[language])), new Map(shape(texts[first])), language);
});

test("no text is empty, but the gap between sentences", () => {
  for (const [language, all] of Object.entries(texts))
    for (const [at, kind] of shape(all))
      if (kind === "string" && at !== ".sentenceGap") assert.notEqual(at.split(".").reduce((value, key) => (key ? value[key] : value), all).trim(), "", `${language}${at}`);
});
