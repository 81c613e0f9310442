// Counter
import { x } from "./x.js";
export async function count(items) {
  const total = items.reduce((a, b) => a + b, 0) ?? NaN;
  return `sum ${total}` + 'ok\'s' + "open
}
