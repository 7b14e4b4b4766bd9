// The page's text as DOM nodes, and only as text nodes, so that nothing of a file's bytes or
// name becomes markup. A text is a string, or a text's parts with the names in them ({ name }).

// A file's name in an element of its own, so that its characters can't reorder the words
// beside it.
function isolated(name) {
  const element = document.createElement("bdi");
  element.className = "file-name";
  element.appendChild(document.createTextNode(name));
  return element;
}

export function setText(element, content) {
  const parts = Array.isArray(content) ? content : [content];
  element.replaceChildren(...parts.map((part) => (typeof part === "string" ? document.createTextNode(part) : isolated(part.name))));
}

export function paragraph(content, attributes = {}) {
  const element = document.createElement("p");
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  setText(element, content);
  return element;
}

export function fillList(list, lines) {
  list.replaceChildren(...lines.map((line) => {
    const item = document.createElement("li");
    setText(item, line);
    return item;
  }));
}

export const byId = (id) => document.getElementById(id);

// A date and time, or a name, kept on one line: the blanks in it that no break may take.
export const unbroken = (text) => text.replaceAll(" ", "\u00a0");
