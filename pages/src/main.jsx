// The shared sheet comes first so the views' own rules follow it.
import "./styles/base.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { routeFromHash, viewForRoute } from "./router.js";

// A page lives as long as its window and never changes its view, so the route
// is read once and the address is not watched.
const View = viewForRoute(routeFromHash(window.location.hash));

createRoot(document.getElementById("root")).render(
  <StrictMode>
    <View />
  </StrictMode>,
);
