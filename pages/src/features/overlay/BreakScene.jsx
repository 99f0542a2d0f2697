import { memo } from "react";
import { hasSceneArt, sceneCounter } from "./break-positions.js";
import "./break-scene.css";

// The drawings of the four default breaks. Everything that moves is a style
// sheet animation, so the scene costs no script once drawn.
const sceneArt = {
  blink: (
    <div className="scene-art scene-blink">
      <span className="scene-blink__tile" />
      <span className="scene-blink__spark" />
      <span className="scene-blink__eye">
        <span className="scene-blink__iris" />
        <span className="scene-blink__lid" />
      </span>
    </div>
  ),
  lookaway: (
    <div className="scene-art scene-lookaway">
      <span className="scene-lookaway__window">
        <span className="scene-lookaway__sun" />
        <span className="scene-lookaway__horizon scene-lookaway__horizon--far" />
        <span className="scene-lookaway__horizon scene-lookaway__horizon--near" />
        <span className="scene-lookaway__bar scene-lookaway__bar--vertical" />
        <span className="scene-lookaway__bar scene-lookaway__bar--horizontal" />
      </span>
      <span className="scene-lookaway__focus" />
      <span className="scene-lookaway__focus" />
      <span className="scene-lookaway__focus" />
    </div>
  ),
  posture: (
    <div className="scene-art scene-posture">
      <span className="scene-posture__guide" />
      <span className="scene-posture__head" />
      <span className="scene-posture__neck" />
      <span className="scene-posture__shoulders" />
      <span className="scene-posture__spine" />
      <span className="scene-posture__seat" />
      <span className="scene-posture__ground" />
    </div>
  ),
  walk: (
    <div className="scene-art scene-walk">
      <span className="scene-walk__sun" />
      <span className="scene-walk__doorway">
        <span className="scene-walk__view" />
        <span className="scene-walk__path" />
      </span>
      <span className="scene-walk__step" />
      <span className="scene-walk__step" />
      <span className="scene-walk__step" />
    </div>
  ),
};

// Decorative only, so hidden from assistive technology. Memoised: snapshots
// arrive every second, and the scene changes only with the break or the
// user's reduced-motion choice.
export const BreakScene = memo(function BreakScene({ breakId, accent, reducedMotion }) {
  const classes = ["break-scene", `accent-${accent}`];
  if (reducedMotion) classes.push("is-still");
  return (
    <div className={classes.join(" ")} aria-hidden="true">
      <span className="break-scene__panel" />
      <span className="break-scene__ring" />
      <span className="break-scene__rule break-scene__rule--top" />
      <span className="break-scene__rule break-scene__rule--bottom" />
      <span className="break-scene__arc" />
      <span className="break-scene__counter">{sceneCounter(breakId)}</span>
      {hasSceneArt(breakId) ? sceneArt[breakId] : null}
    </div>
  );
});
