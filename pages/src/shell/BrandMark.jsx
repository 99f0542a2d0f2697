import "./brand-mark.css";

// The eye mark: purely decorative, so it is hidden from assistive technology.
export function BrandMark({ size = "medium" }) {
  return (
    <span className={`brand-mark brand-mark--${size}`} aria-hidden="true">
      <span className="brand-mark__lid" />
      <span className="brand-mark__pupil" />
      <span className="brand-mark__spark" />
    </span>
  );
}
